// A new user's next login: after installing, the user opens the window
// once, takes the welcome's sample rules, switches one on and logs out. The
// next session does what a desktop does at login (xdg-user-dirs, then GLib's
// launcher on the user's autostart entry, on a new bus that starts nothing
// by itself), and what arrives in Downloads is filed by the sample rule
// with no window open.

#include "tests/endtoend/NewUserFixture.h"

#include "platform/system/AutostartEntry.h"

#include <QStandardPaths>

#include <unistd.h>

namespace endtoend {
namespace {

// A 1×1 black PNG, an image by its contents as well as by its name.
const QByteArray onePixelPng = QByteArray::fromRawData(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00"
    "\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4\x71\x00"
    "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

class NewUserNextLoginTest : public NewUserFixture {
protected:
    // The bundle as installed: the shipped sample rules among its resources,
    // and the helper a file of the bundle (not a link out of it), so that
    // the login item's program finds its bundle from where it lies.
    void installLikeTheInstaller()
    {
        const QString resources = bundlePath() + QStringLiteral("/Contents/Resources");
        ASSERT_TRUE(QDir().mkpath(resources));
        ASSERT_TRUE(QFile::copy(ferlotest::binaryDir() + QStringLiteral("/resources/Sample Rules.ferlorules"),
                                resources + QStringLiteral("/Sample Rules.ferlorules")));
        const QString helper = bundlePath() + QStringLiteral("/Contents/bin/FerloHelper.app/Contents/bin/FerloHelper");
        const QString built = ferlotest::binaryDir() + QStringLiteral("/helper/program/FerloHelper");
        ASSERT_TRUE(QFile::remove(helper));
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(helper).constData()) != 0)
            ASSERT_TRUE(QFile::copy(built, helper));
    }

    // What a desktop runs at each login before the user's own login items:
    // xdg-user-dirs makes the user's folders (Downloads, Pictures, …) and
    // names them in user-dirs.dirs.
    void makeUserFolders()
    {
        QProcessEnvironment environment = userEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess update;
        update.setProcessEnvironment(environment);
        update.setProcessChannelMode(QProcess::ForwardedChannels);
        update.start(QStringLiteral("xdg-user-dirs-update"), {});
        ASSERT_TRUE(update.waitForFinished(60000));
        ASSERT_EQ(update.exitCode(), 0);
        QFile dirs(home(QStringLiteral(".config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::ReadOnly));
        const QByteArray named = dirs.readAll();
        ASSERT_TRUE(named.contains("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"")) << named.toStdString();
        ASSERT_TRUE(named.contains("XDG_PICTURES_DIR=\"$HOME/Pictures\"")) << named.toStdString();
    }

    // Ends what is left of the session's Ferlo programs, as a logout ends the
    // session's processes: every helper and worker running in this home, also
    // one that never took a name on the bus. Says how many there were.
    int endEveryFerloProcess() const
    {
        const QByteArray ownHome = "HOME=" + QFile::encodeName(home()) + '\0';
        QList<pid_t> left;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
            if (!number || !(program.endsWith(QLatin1String("/FerloHelper")) || program.endsWith(QLatin1String("/ferloworker"))))
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
            if (environment.open(QIODevice::ReadOnly) && ('\0' + environment.readAll()).contains('\0' + ownHome)) {
                std::fprintf(stderr, "Still running at logout: %d %s\n", int(pid), qPrintable(program));
                ::kill(pid, SIGTERM);
                left.append(pid);
            }
        }
        for (const pid_t pid : left)
            if (!waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 30000))
                ::kill(pid, SIGKILL);
        return int(left.size());
    }

    // Switches on the loaded rule called `name` by its checkbox.
    void switchOn(const QString& name)
    {
        QAbstractItemModel* rules = foldersTab().ruleView()->model();
        for (int row = 0; row < rules->rowCount(); ++row) {
            const QModelIndex index = rules->index(row, 0);
            if (index.data().toString() != name)
                continue;
            ASSERT_EQ(index.data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "sample rules load switched off";
            ASSERT_TRUE(rules->setData(index, Qt::Checked, Qt::CheckStateRole));
            return;
        }
        FAIL() << "no sample rule " << name.toStdString();
    }
};

TEST_F(NewUserNextLoginTest, TheLoginItemFilesWithTheSampleRuleTakenInTheWelcomeWithNoWindowOpen)
{
    for (const char* tool : {"gio", "xdg-user-dirs-update"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(installLikeTheInstaller());
    ASSERT_NO_FATAL_FAILURE(makeUserFolders());
    const QString entry = home(QStringLiteral(".config/autostart/com.vantorel.FerloHelper.desktop"));
    const QString helper = bundlePath() + QStringLiteral("/Contents/bin/FerloHelper.app/Contents/bin/FerloHelper");

    // The first session: the window, once, and the welcome's "Yes".
    openWindow();
    answerWelcome(QStringLiteral("Yes"), QStringLiteral("Rules Loaded"));
    ASSERT_EQ(foldersTab().folders().folderList().size(), 1u);
    const auto watched = foldersTab().folders().folderList().front();
    ASSERT_EQ(watched->path(), downloads());
    ASSERT_NO_FATAL_FAILURE(switchOn(QStringLiteral("Sort pictures")));
    ASSERT_TRUE(waitUntil([&] { return deployedFolderIDs().contains(watched->identifier()); }))
        << deployedFolderIDs().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entry); })) << "the window made no login item";
    EXPECT_EQ(platform::AutostartEntry::commandLine(entry).value(0), helper);

    // Logout: the window, every helper and the bus end.
    endSession();
    endEveryFerloProcess();

    // The next login: a new bus, the autostart entry run by the launcher, no window.
    ferlotest::PrivateBus session;
    ASSERT_TRUE(session.isRunning()) << session.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(makeUserFolders());
    QProcessEnvironment environment = userEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    ASSERT_EQ(ferlotest::launchDesktopEntry(entry, environment), 0);
    QDBusConnection connection = session.connect();
    const auto owner = [&]() -> quint32 {
        const QDBusReply<uint> reply = connection.interface()->servicePid(ComVantorel_FerloCommon::schedulerServerName);
        return reply.isValid() ? reply.value() : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return owner() != 0; })) << "the login item did not start the helper";
    const quint32 pid = owner();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), QFileInfo(helper).canonicalFilePath());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << "a window is open: " << widget->metaObject()->className();

    const QString pictures = home(QStringLiteral("Pictures"));
    {
        QFile photo(downloads() + QStringLiteral("/holiday.png"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        ASSERT_EQ(photo.write(onePixelPng), onePixelPng.size());
    }
    const bool filed = waitUntil([&] { return QFile::exists(pictures + QStringLiteral("/holiday.png")); });
    std::fprintf(stderr, "The login helper (pid %u) logged:\n%s\n", pid, qPrintable(helperLog()));
    EXPECT_TRUE(filed) << "Downloads holds: "
                       << QDir(downloads()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(downloads() + QStringLiteral("/holiday.png")));

    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 60000));
}

} // namespace
} // namespace endtoend
