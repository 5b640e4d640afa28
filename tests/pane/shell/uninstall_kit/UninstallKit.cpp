// A second process for the uninstall tests, in the home its environment
// names (HOME, XDG_*), so that the journal of file operations, the log and
// the lock files land where a real settings window puts them.
//   seed                 leaves the files of a used account, as the programs do
//   uninstall [<item>]   moves them to the Trash as the window's uninstall does;
//                        with an item, kills itself (SIGKILL) once that item's
//                        info file is in the Trash and before the item moved
// Prints each moved item on a line; exit 0 when all went, 1 otherwise.

#include "model/files/Common.h"
#include "pane/shell/Uninstaller.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/OperationStepHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

using Common = ComVantorel_FerloCommon;

bool writeFile(const QString& file, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size();
}

int seed()
{
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const QString data = info->userApplicationSupportDirectory();
    const QString config = info->userPreferencesDirectory();
    // The first run stores its identifier under the domain's lock file.
    Common::uuid();
    Common::preferences()->setValue(QStringLiteral("LastSelectedPane"), QStringLiteral("Info"));
    PemmetLog(QStringLiteral("A used account."));
    bool written = writeFile(Common::ferloApplicationSupportPath() + QStringLiteral("/rules.ferlodb"), "rules")
        && writeFile(Common::ferloCachesPath() + QStringLiteral("/text/1"), "cached")
        && writeFile(Common::ferloSharedPath() + QStringLiteral("/UninstallLog"), "x")
        && writeFile(config + QStringLiteral("/autostart/com.vantorel.FerloHelper.desktop"), "[Desktop Entry]\n")
        && writeFile(data + QStringLiteral("/dbus-1/services/com.vantorel.FerloScheduler.service"), "[D-BUS]\n")
        && writeFile(data + QStringLiteral("/applications/com.vantorel.FerloSettings.desktop"), "[Desktop]\n")
        && writeFile(ComVantorel_FerloUninstaller::installedBundlePath() + QStringLiteral("/Contents/Info.plist"),
                     "<plist/>\n");
    // A rule once trashed a file: the journal's folder exists.
    const QString trashed = info->homeDirectory() + QStringLiteral("/old download.txt");
    written = written && writeFile(trashed, "old")
        && !info->trash().moveToTrash(trashed, nullptr).isEmpty();
    return written ? 0 : 1;
}

int uninstall(const QString& killAt)
{
    QString current;
    const platform::OperationStepHook hook([&](const char* step) {
        if (!killAt.isEmpty() && current == killAt && qstrcmp(step, "trash name reserved") == 0)
            ::raise(SIGKILL);
    });
    const ComVantorel_FerloUninstaller uninstaller([&](const QString& path, platform::Error* error) {
        current = path;
        return ComVantorel_PemmetSystemInfo::sharedInstance()->trash().moveToTrash(path, error);
    });
    const ComVantorel_FerloUninstaller::Report report = uninstaller.moveToTrash(ComVantorel_FerloUninstaller::items());
    for (const QString& moved : report.moved)
        std::printf("%s\n", qPrintable(moved));
    return report.succeeded() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QStringLiteral("seed"))
        return seed();
    if (arguments.value(0) == QStringLiteral("uninstall"))
        return uninstall(arguments.value(1));
    std::fprintf(stderr, "usage: ferlo_uninstall_kit seed | uninstall [<item>]\n");
    return 3;
}
