#include "StatusFixture.h"

#include "model/files/Folder.h"

namespace {

using Common = ComVantorel_FerloCommon;

TEST_F(StatusFixture, StatusTextsFollowTheSchedulerAndTheToggleStartsAndStopsIt)
{
    deploy({});
    EXPECT_EQ(model->statusTitle(), QStringLiteral("Ferlo: Stopped"));
    EXPECT_EQ(model->toggleTitle(), QStringLiteral("Start Ferlo"));
    EXPECT_TRUE(model->toggleRunState());
    EXPECT_EQ(model->statusTitle(), QStringLiteral("Ferlo: Running"));
    EXPECT_EQ(model->toggleTitle(), QStringLiteral("Stop Ferlo"));
    EXPECT_FALSE(model->toggleRunState());
    EXPECT_FALSE(scheduler->isRunning());
}

TEST_F(StatusFixture, RunEntriesListTheDeployedFoldersThatCanBeRun)
{
    EXPECT_TRUE(model->runEntries().isEmpty()) << "no watched folders: the view shows \"none\"";

    const auto folders = deploy({work + QStringLiteral("/Downloads"), work + QStringLiteral("/Desktop"),
                                 work + QStringLiteral("/Gone")});
    // A paused folder keeps its entry with the badge; a folder that went away has none.
    folders[1]->setPaused(true);
    storeFolders(folders);
    ASSERT_TRUE(QDir(work + QStringLiteral("/Gone")).removeRecursively());
    model->invalidateRunMenu();

    EXPECT_EQ(entryTitles(), (QStringList{QStringLiteral("Downloads"), QStringLiteral("Desktop")}));
    const auto downloads = entryNamed(QStringLiteral("Downloads"));
    EXPECT_EQ(downloads.identifier, folders[0]->identifier());
    EXPECT_TRUE(downloads.enabled);
    EXPECT_FALSE(downloads.paused);
    EXPECT_TRUE(entryNamed(QStringLiteral("Desktop")).paused);
    EXPECT_FALSE(downloads.toolTip.isEmpty());

    // The folder coming back is listed once the menu is built again.
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/Gone")));
    model->invalidateRunMenu();
    EXPECT_EQ(entryTitles().size(), 3);
}

TEST_F(StatusFixture, AUserRunDisablesItsEntryUntilTheWorkerEnds)
{
    // Watched but not deployed: no first scan, only the user's runs.
    deploy({});
    const QString path = work + QStringLiteral("/Inbox");
    ASSERT_TRUE(QDir().mkpath(path));
    ComVantorel_FerloFolder::setSourceMode(true);
    const auto folder = ComVantorel_FerloFolder::folderWithPath(path);
    ComVantorel_FerloFolder::setSourceMode(false);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{platform::Value(folder)}));
    scheduler->start();
    const QString identifier = folder->identifier();

    ASSERT_TRUE(model->triggerRun(identifier));
    EXPECT_FALSE(entryNamed(QStringLiteral("Inbox")).enabled);
    EXPECT_FALSE(model->triggerRun(identifier)) << "a disabled entry runs nothing";
    ASSERT_TRUE(waitUntil([&] { return ended >= 1; }));
    EXPECT_TRUE(entryNamed(QStringLiteral("Inbox")).enabled);

    // A worker that could not run (exit status 1) leaves the entry disabled
    // until the menu is built again.
    setWorkerStatus(1);
    ASSERT_TRUE(model->triggerRun(identifier));
    ASSERT_TRUE(waitUntil([&] { return ended >= 2; }));
    EXPECT_FALSE(entryNamed(QStringLiteral("Inbox")).enabled);
    model->invalidateRunMenu();
    EXPECT_TRUE(entryNamed(QStringLiteral("Inbox")).enabled);
    EXPECT_FALSE(model->triggerRun(QStringLiteral("unknown")));
}

} // namespace
