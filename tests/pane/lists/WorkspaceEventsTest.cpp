#include "tests/pane/lists/PaneListsFixture.h"

#include "model/actions/ShellScriptAction.h"
#include "pane/lists/FoldersTab.h"
#include "pane/shell/PrefWorkspaceEvents.h"
#include "pemmet/FileAlias.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <optional>

namespace {

using ferlotest::FakeLogind;

// The rule list of a real pane over a rule whose shell script lies where the
// test puts it (or takes it away): its "contains errors" badge must follow
// the desktop's events that can bring the script back or take it away.
class WorkspaceEventsTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        PaneListsFixture::SetUp();
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        ASSERT_TRUE(logind.publish(bus.connect()));
    }

    // Inbox, shown, with one rule that runs the script at `script`.
    void showRuleRunning(const QString& script)
    {
        auto rule = ruletest::stampRule(QStringLiteral("Tidy"), QStringLiteral("a.txt"));
        auto action = std::make_shared<ComVantorel_FerloShellScriptAction>();
        action->setParameter(platform::Value(ComVantorel_PemmetFileAlias::fileAliasWithPath(script)));
        rule->setActions(platform::Array{platform::Value(action)});
        // The list's own object of the folder.
        const auto listed = lists->tab().folders().folderList().front();
        ASSERT_TRUE(listed->isEqual(*inbox));
        lists->tab().folders().setCurrentFolder(listed);
        lists->tab().rules().addRuleForFolder(rule, listed);
        ASSERT_EQ(lists->tab().rules().currentRules().size(), 1u);
    }

    bool badgeShown() const
    {
        auto* model = lists->tab().rules().model();
        return model->data(model->index(0), ComVantorel_FerloRuleListModel::invalidRole).toBool();
    }

    static bool writeScript(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ferlotest::PrivateBus bus;
    FakeLogind logind;
    QDBusConnection paneBus{QString()};
};

TEST_F(WorkspaceEventsTest, AVolumeThatGoesOrComesBackChecksTheRulesAgain)
{
    QStringList heard;
    QObject::connect(&pref->workspaceEvents(), &ComVantorel_FerloPrefWorkspaceEvents::changed,
                     [&](const QString& event) { heard.append(event); });
    // The mount table only says that it changed: each change is awaited
    // before the next, or a mount and its unmount would cancel out.
    const auto await = [&](const QString& event) {
        return ferlotest::processEventsUntil([&] { return heard.removeAll(event) > 0; }, 30000);
    };
    const QString point = work + QStringLiteral("/Disk");
    std::optional<ferlotest::ScopedMount> disk;
    disk.emplace(ferlotest::ScopedMount::tmpfs(point));
    if (!disk->isMounted())
        GTEST_SKIP() << disk->why().toStdString();
    ASSERT_TRUE(await(QStringLiteral("mount")));
    const QString script = point + QStringLiteral("/tidy.sh");
    ASSERT_TRUE(writeScript(script));
    showRuleRunning(script);
    ASSERT_FALSE(badgeShown());

    // Other programs mount and unmount too (the suite's own tests among
    // them): only what is heard after this test's own change may answer it.
    heard.clear();
    disk.reset();
    ASSERT_TRUE(await(QStringLiteral("unmount")));
    EXPECT_TRUE(badgeShown()) << "the badge still says the rule can run after its disk went";
    heard.clear();
    disk.emplace(ferlotest::ScopedMount::tmpfs(point));
    ASSERT_TRUE(disk->isMounted());
    ASSERT_TRUE(writeScript(script));
    ASSERT_TRUE(await(QStringLiteral("mount")));
    EXPECT_FALSE(badgeShown()) << "the badge stays after the disk came back";
}

TEST_F(WorkspaceEventsTest, WakingAndReturningToTheSessionCheckTheRulesAgain)
{
    // A mount anywhere on the machine checks the rules too; a table that
    // never changes keeps this test to logind's events.
    const QString stillTable = ferlotest::ownMountTable(work);
    ASSERT_FALSE(stillTable.isEmpty());
    pref->workspaceEvents().watchMounts(stillTable);
    paneBus = bus.connect();
    pref->workspaceEvents().watchLogin(paneBus);
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return pref->workspaceEvents().sessionPath() == FakeLogind::sessionPath; }));
    const QString script = work + QStringLiteral("/tidy.sh");
    ASSERT_TRUE(writeScript(script));
    showRuleRunning(script);
    ASSERT_FALSE(badgeShown());

    // Going to sleep says nothing yet; waking up does.
    ASSERT_TRUE(QFile::remove(script));
    ASSERT_TRUE(logind.prepareForSleep(true));
    logind.deliverTo(paneBus);
    EXPECT_FALSE(badgeShown());
    ASSERT_TRUE(logind.prepareForSleep(false));
    logind.deliverTo(paneBus);
    EXPECT_TRUE(badgeShown()) << "the rule's script went while the machine slept";

    // Back to this session from another account.
    ASSERT_TRUE(writeScript(script));
    ASSERT_TRUE(logind.announceActive(false));
    logind.deliverTo(paneBus);
    EXPECT_TRUE(badgeShown());
    ASSERT_TRUE(logind.announceActive(true));
    logind.deliverTo(paneBus);
    EXPECT_FALSE(badgeShown()) << "the script came back while another account was active";
}

} // namespace
