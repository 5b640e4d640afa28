/*
 * Fills a test home with the files of a used account and lists what is left of them after an
 * uninstall. seedAccount() goes first, then the test uninstalls, and ferloFilesOutsideTrash()
 * searches the same home by name.
 */
#pragma once

#include "tests/pane/shell/PaneAlerts.h"
#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/Uninstaller.h"
#include "platform/core/PreferenceDomain.h"

#include <QDirIterator>
#include <QFile>

namespace panetest {

// A home holding every file Ferlo keeps in an account, as the programs and
// the set-up script leave them, for uninstalls to empty.
class UninstallFixture : public PaneFixture {
protected:
    // The variable's name serves as the folder name, so "XDG_CONFIG_HOME" and "autostart/a" give
    // home/XDG_CONFIG_HOME/autostart/a.
    QString xdg(const char* name, const QString& relative) const
    {
        return path(QStringLiteral("home/") + QString::fromLatin1(name) + QLatin1Char('/') + relative);
    }

    // Makes the parent folders first, since QFile does not. A write of fewer bytes than asked
    // counts as failure.
    static bool writeFile(const QString& file, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size();
    }

    // The files of a used account, the preference domain included.
    void seedAccount()
    {
        // A failing ASSERT_TRUE returns from this method only, so the calling test runs on unless
        // it checks for a fatal failure itself.
        storeWatchedFolders({QStringLiteral("Inbox")});
        ASSERT_TRUE(domain().setValue(QStringLiteral("LastSelectedPane"), QStringLiteral("Info")));
        ASSERT_TRUE(writeFile(ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/rules.ferlodb"),
                              "rules"));
        ASSERT_TRUE(writeFile(ComVantorel_FerloCommon::ferloCachesPath() + QStringLiteral("/text/1"), "cached"));
        ASSERT_TRUE(writeFile(ComVantorel_FerloCommon::ferloLogFilePath(), "log\n"));
        ASSERT_TRUE(writeFile(ComVantorel_FerloCommon::ferloSharedPath() + QStringLiteral("/UninstallLog"), "x"));
        ASSERT_TRUE(writeFile(xdg("XDG_CONFIG_HOME", QStringLiteral("autostart/com.vantorel.FerloHelper.desktop")),
                              "[Desktop Entry]\n"));
        ASSERT_TRUE(writeFile(
            xdg("XDG_DATA_HOME", QStringLiteral("dbus-1/services/com.vantorel.FerloScheduler.service")), "[D-BUS]\n"));
        ASSERT_TRUE(writeFile(
            xdg("XDG_DATA_HOME", QStringLiteral("applications/com.vantorel.FerloSettings.desktop")), "[Desktop]\n"));
        ASSERT_TRUE(writeFile(xdg("XDG_DATA_HOME", QStringLiteral("mime/packages/ferlo-rules.xml")), "<mime/>\n"));
        // The bundle is a folder, and one file inside is enough to make it exist.
        ASSERT_TRUE(writeFile(ComVantorel_FerloUninstaller::installedBundlePath() + QStringLiteral("/Contents/Info.plist"),
                              "<plist/>\n"));
    }

    // Every item below the home whose name speaks of Ferlo, the Trash left out.
    QStringList ferloFilesOutsideTrash() const
    {
        QStringList found;
        const QString trash = xdg("XDG_DATA_HOME", QStringLiteral("Trash"));
        // Hidden brings in dot files, such as lock files, and System brings in broken links;
        // without them such leftovers would go unnoticed.
        QDirIterator it(path(QStringLiteral("home")), QDir::AllEntries | QDir::Hidden | QDir::System
                            | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString item = it.next();
            // Only the last part of the path is matched, ignoring case: "rules.ferlodb" counts,
            // while "text/1" in the caches does not by itself.
            if (!item.startsWith(trash) && it.fileName().contains(QStringLiteral("ferlo"), Qt::CaseInsensitive))
                found.append(item);
        }
        return found;
    }
};

} // namespace panetest
