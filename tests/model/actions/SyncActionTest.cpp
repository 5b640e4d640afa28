#include "ActionFixture.h"

#include "model/actions/SyncAction.h"
#include "model/actions/SyncCommand.h"
#include "model/files/Common.h"

#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"

using Action = ComVantorel_FerloAction;
using Command = ComVantorel_FerloSyncCommand;

namespace actiontest {
namespace {

class SyncActionTest : public ActionFixture {
protected:
    void TearDown() override
    {
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
        ActionFixture::TearDown();
    }

    std::shared_ptr<ComVantorel_FerloSyncAction> syncTo(const QString& destination)
    {
        auto action = std::make_shared<ComVantorel_FerloSyncAction>();
        action->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(destination)));
        return action;
    }

    // A pane bundle whose "rsync" is a script that records its arguments,
    // one a line, and exits with `status`.
    QString installRecordingRsync(int status)
    {
        const QString pane = path(QStringLiteral("Ferlo.prefPane"));
        write(QStringLiteral("Ferlo.prefPane/Contents/Info.plist"),
              platform::PropertyList::write(platform::Dictionary{{QStringLiteral("CFBundleIdentifier"),
                                                                  QStringLiteral("com.vantorel.Ferlo")}},
                                            platform::PropertyListFormat::Xml));
        const QString record = path(QStringLiteral("arguments.txt"));
        const QString script = write(QStringLiteral("Ferlo.prefPane/Contents/bin/rsync"),
                                     QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                                    "exit %2\n")
                                         .arg(record)
                                         .arg(status)
                                         .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ComVantorel_FerloCommon::setFerloBundle(platform::Bundle::bundleWithPath(pane));
        return record;
    }

    // The sync backup folders in the home Trash.
    QStringList backups() const
    {
        return QDir(path(QStringLiteral("home/.local/share/Trash/files")))
            .entryList({QStringLiteral("* sync backup*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(SyncActionTest, FolderIsMirroredAndWhatItReplacesIsKeptInTheTrash)
{
    write(QStringLiteral("home/Photos/a.jpg"), "A");
    write(QStringLiteral("home/Photos/b.jpg"), "B");
    write(QStringLiteral("home/Backup/keep.txt"), "keep");
    const QString backupFolder = path(QStringLiteral("home/Backup"));
    const FilePtr photos = fileData(path(QStringLiteral("home/Photos")), path(QStringLiteral("home")));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(syncTo(backupFolder)->executeWithObject(photos, &runDictionary)) << lastErrorMessage(photos).toStdString();
    EXPECT_EQ(listing(backupFolder), QStringLiteral("Photos/a.jpg=A; Photos/b.jpg=B; keep.txt=keep"));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::trackOutputFileKey));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
    // Nothing was replaced: no backup folder (nor its info file) stays.
    EXPECT_EQ(backups(), QStringList());
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 0);

    QFile::remove(path(QStringLiteral("home/Photos/a.jpg")));
    write(QStringLiteral("home/Photos/b.jpg"), "B2");
    ASSERT_TRUE(syncTo(backupFolder)->executeWithObject(photos, nullptr)) << lastErrorMessage(photos).toStdString();
    EXPECT_EQ(listing(backupFolder), QStringLiteral("Photos/b.jpg=B2; keep.txt=keep"));
    ASSERT_EQ(backups(), QStringList{QStringLiteral("Photos sync backup")});
    // The backup folder is a trashed item with its info file: it can be restored.
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 1);
    const QString kept = path(QStringLiteral("home/.local/share/Trash/files/Photos sync backup"));
    EXPECT_EQ(read(kept + QStringLiteral("/Photos/a.jpg")), QByteArray("A"));
    EXPECT_EQ(read(kept + QStringLiteral("/Photos/b.jpg")), QByteArray("B"));
    // No temporary folder stays in the destination.
    EXPECT_EQ(QDir(backupFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(SyncActionTest, RsyncGetsTheLinuxOptionsAndAFailureIsAnError)
{
    const QString record = installRecordingRsync(23);
    write(QStringLiteral("home/Backup/.keep"), "");
    const QString destination = path(QStringLiteral("home/Backup"));
    const FilePtr file = fileData(write(QStringLiteral("home/a.txt"), "a"), path(QStringLiteral("home")));
    platform::Dictionary runDictionary;
    EXPECT_FALSE(syncTo(destination)->executeWithObject(file, &runDictionary));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
    EXPECT_FALSE(Action::runFlag(&runDictionary, Action::trackOutputFileKey));
    EXPECT_TRUE(lastErrorMessage(file).contains(QLatin1String("Could not sync file/folder at a.txt to")));

    QStringList arguments = QString::fromUtf8(read(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(arguments.size(), 10);
    const QString backup = arguments.at(arguments.indexOf(QStringLiteral("-b")) + 1);
    const QString temporary = arguments.at(arguments.indexOf(QStringLiteral("-T")) + 1);
    EXPECT_TRUE(backup.startsWith(QStringLiteral("--backup-dir=") + path(QStringLiteral("home/.local/share/Trash/files/a.txt sync backup"))));
    EXPECT_TRUE(temporary.startsWith(destination + QStringLiteral("/.ferlo-sync-")));
    QStringList expected{QStringLiteral("-aHh")};
    if (Command::keepsAccessControlLists(destination))
        expected << QStringLiteral("-A");
    if (Command::keepsExtendedAttributes(destination))
        expected << QStringLiteral("-X");
    expected << QStringLiteral("--delete") << QStringLiteral("--out-format=%i %n%L") << QStringLiteral("-b") << backup
             << QStringLiteral("-T") << temporary << file->path() << destination;
    EXPECT_EQ(arguments, expected);
    // The empty backup folder and the temporary folder are gone again.
    EXPECT_EQ(backups(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST_F(SyncActionTest, AnUnreachableDestinationIsTriedAgainLater)
{
    const QString gone = path(QStringLiteral("gone"));
    write(QStringLiteral("gone/x"), "");
    auto action = syncTo(gone);
    QDir(gone).removeRecursively();
    const FilePtr file = fileData(write(QStringLiteral("home/a.txt"), "a"), path(QStringLiteral("home")));
    platform::Dictionary runDictionary;
    EXPECT_FALSE(action->executeWithObject(file, &runDictionary));
    EXPECT_TRUE(runDictionary.value(Action::unavailablePathsKey).toArray().isEqual(platform::Array{gone}));
}

TEST_F(SyncActionTest, TimeOutGrowsWithTheSize)
{
    EXPECT_EQ(Command::timeoutSecondsForSize(0), 600.0);
    EXPECT_EQ(Command::timeoutSecondsForSize(2000000000), 1800.0);
}

} // namespace
} // namespace actiontest
