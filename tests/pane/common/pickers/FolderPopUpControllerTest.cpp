/*
 * Tests the folder pop-up: its list of recent folders, which choices it records, and relocating a
 * folder across rule sets. The fixture queues panel answers, and a choice in the menu makes the
 * controller run the panel, which takes the next answer and logs the request. Answers must
 * therefore be queued before the item is chosen. The relocation tests build rule sets whose move
 * actions point at real folders, relocate one folder and read the action paths back.
 */
#include "pane/common/pickers/FolderPopUpController.h"

#include "model/actions/MoveAction.h"
#include "model/files/ParentFolder.h"
#include "model/files/Registration.h"
#include "model/files/TrashFolder.h"
#include "model/rules/Rule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using Controller = ComVantorel_FerloFolderPopUpController;
using Answer = ComVantorel_FerloOpenPanel::Answer;
using platform::Value;

// Relies on the shape having one title per menu entry, separators included. A missing title gives
// an invalid QVariant instead of an index of -1 reaching at().
QVariant tagOf(const ComVantorel_FerloPopUpController& controller, const QString& title)
{
    const qsizetype index = controller.menu().shape().indexOf(title);
    return index < 0 ? QVariant() : controller.menu().at(index).value;
}

// Real folders in a temporary folder, and a panel that answers what the test
// queues (none for Cancel).
class FolderPopUpControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ferloRegisterFileModelClasses();
        controller.setPanelRunner([this](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
            requests.append(request);
            // An empty queue and a queued nullopt both act as Cancel; otherwise answers are used
            // in the order they were queued.
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
        // The sets are read when the controller asks, so a test may fill them after SetUp. The
        // returned list holds shared pointers, so edits reach the test's own rule sets.
        controller.setRuleSetSource([this] { return sets; });
        controller.setQuickList({Value(ComVantorel_FerloFolder::parentFolder()),
                                 Value(ComVantorel_FerloFolder::trashFolder())});
        controller.setAttached(true);
    }
    // Folder state is shared by the whole process, so it is reset for the next test. The fixture's
    // controller still exists at this point.
    void TearDown() override { ComVantorel_FerloFolder::resetProcessState(); }

    // mkpath also succeeds for an existing folder, so a later call with the same name simply
    // yields its path.
    QString makeDir(const QString& relative)
    {
        QDir().mkpath(root.filePath(relative));
        return QDir::cleanPath(root.filePath(relative));
    }
    void chooseOther(const QString& path)
    {
        // Queued first, because the panel runner takes the answer while chooseItem runs.
        answers.append(Answer{path, 0});
        controller.chooseItem(tagOf(controller, QStringLiteral("Other\u2026")));
    }
    QStringList recentNames() const
    {
        QStringList names;
        for (const Value& folder : controller.objectList())
            names.append(folder.as<ComVantorel_FerloFolder>()->displayName());
        return names;
    }

    // Declared first and so destroyed last: the folders stay on disk until the controller is gone.
    QTemporaryDir root;
    Controller controller;
    QList<std::optional<Answer>> answers;
    QList<ComVantorel_FerloOpenPanel::Request> requests;
    QList<ComVantorel_FerloRuleSetPtr> sets;
};

TEST_F(FolderPopUpControllerTest, NineFoldersLeaveTheEightMostRecent)
{
    for (int i = 1; i <= 9; ++i)
        chooseOther(makeDir(QStringLiteral("f%1").arg(i)));
    // f1, the oldest of the nine, has dropped out.
    EXPECT_EQ(recentNames(), (QStringList{"f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"}));
    EXPECT_EQ(controller.folderValue()->displayName(), QStringLiteral("f9"));
    // A listed folder chosen again moves to the front; the length stays.
    controller.chooseItem(tagOf(controller, QStringLiteral("f5")));
    EXPECT_EQ(recentNames(), (QStringList{"f5", "f9", "f8", "f7", "f6", "f4", "f3", "f2"}));
    EXPECT_TRUE(controller.isRelocateEnabled());
}

TEST_F(FolderPopUpControllerTest, AbstractFoldersAreNotRecordedAndCannotBeRelocated)
{
    chooseOther(makeDir(QStringLiteral("Inbox")));
    // The title is taken from the trash folder itself, so the test does not depend on its wording.
    controller.chooseItem(tagOf(controller, ComVantorel_FerloFolder::trashFolder()->displayName()));
    EXPECT_EQ(recentNames(), QStringList{"Inbox"});
    EXPECT_TRUE(controller.folderValue()->isAbstractFolder());
    EXPECT_FALSE(controller.isRelocateEnabled());
    const qsizetype relocate = controller.menu().shape().indexOf(Controller::relocateItemTitle());
    ASSERT_GE(relocate, 0);
    EXPECT_FALSE(controller.menu().at(relocate).enabled);
}

TEST_F(FolderPopUpControllerTest, CancelledPanelKeepsTheFolder)
{
    chooseOther(makeDir(QStringLiteral("Inbox")));
    // The first answer was used up by chooseOther; this one cancels the second panel, which is
    // still logged as a request.
    answers.append(std::nullopt);
    controller.chooseItem(tagOf(controller, QStringLiteral("Other\u2026")));
    EXPECT_EQ(controller.folderValue()->displayName(), QStringLiteral("Inbox"));
    ASSERT_EQ(requests.count(), 2);
    // An ordinary choice starts in the current folder itself, while relocation starts in its
    // parent.
    EXPECT_EQ(requests.last().startDirectory, root.filePath(QStringLiteral("Inbox")));
    EXPECT_TRUE(requests.last().chooseDirectories);
}

// A rule set with one move action per folder.
ComVantorel_FerloRuleSetPtr ruleSetMovingTo(const QStringList& paths)
{
    platform::Array actions;
    for (const QString& path : paths) {
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(path)));
        actions.append(Value(move));
    }
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Move"));
    rule->setActions(actions);
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    set->setRules(platform::Array{Value(rule)});
    return set;
}

// Paths are given relative to the root, so the temporary folder's random name stays out of the
// expected lists: <root>/A/x/y reads "A/x/y".
QStringList actionPaths(const ComVantorel_FerloRuleSetPtr& set, const QString& root)
{
    QStringList paths;
    for (const auto& rule : set->ruleList())
        for (const auto& action : rule->actionList())
            paths.append(QDir(root).relativeFilePath(action->parameter().as<ComVantorel_FerloFolder>()->path()));
    return paths;
}

struct RelocationCase {
    const char* name;
    int scope;
    QStringList first;  // the action folders of the set being edited, after
    QStringList second; // and of another folder's set
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RelocationCase; failures then show the case's name.
void PrintTo(const RelocationCase& relocationCase, std::ostream* out)
{
    *out << relocationCase.name;
}

// WithParamInterface adds the parameter while keeping the fixture that the TEST_F tests share.
class RelocationTest : public FolderPopUpControllerTest, public ::testing::WithParamInterface<RelocationCase> {};

// /A moves to /B: scope 0 changes only /A itself; scope 1 also what lies
// below /A, by whole components, so /AB stays.
TEST_P(RelocationTest, ActionsOfEveryRuleSetFollow)
{
    for (const char* dir : {"A/x/y", "AB", "B/x/y", "C"})
        makeDir(QString::fromUtf8(dir));
    sets = {ruleSetMovingTo({makeDir("A"), makeDir("A/x/y"), makeDir("AB")}), ruleSetMovingTo({makeDir("A")}),
            ruleSetMovingTo({makeDir("C"), makeDir("AB")})};
    // Clears whatever building the sets marked, so that bits found later come from the relocation.
    for (const auto& set : sets)
        set->setDirtyMask(0);
    // A must be the current folder before the relocate item is chosen, as that is the folder to be
    // moved.
    chooseOther(makeDir("A"));
    answers.append(Answer{makeDir("B"), GetParam().scope});
    controller.chooseItem(tagOf(controller, Controller::relocateItemTitle()));

    EXPECT_EQ(actionPaths(sets[0], root.path()), GetParam().first);
    EXPECT_EQ(actionPaths(sets[1], root.path()), GetParam().second);
    EXPECT_EQ(actionPaths(sets[2], root.path()), (QStringList{"C", "AB"}));
    // Only bit 4 is checked in the changed sets, whereas the set without an action on A must have
    // no bit at all.
    EXPECT_EQ(sets[0]->dirtyMask() & 4, 4u);
    EXPECT_EQ(sets[1]->dirtyMask() & 4, 4u);
    EXPECT_EQ(sets[2]->dirtyMask(), 0u);
    EXPECT_EQ(controller.folderValue()->path(), makeDir("B"));
    EXPECT_EQ(recentNames().first(), QStringLiteral("B"));
    ASSERT_FALSE(requests.isEmpty());
    // For <root>/A the relocation panel opens at <root>, the folder that holds it.
    EXPECT_EQ(requests.last().startDirectory, root.path());
    EXPECT_EQ(requests.last().scopeExplanations.value(1), Controller::scopeExplanation(1));
}

// The second set holds only /A, so both scopes expect {"B"} there; the scopes differ in A/x/y
// alone. The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Scopes, RelocationTest,
                         ::testing::Values(RelocationCase{"FolderOnly", 0, {"B", "A/x/y", "AB"}, {"B"}},
                                           RelocationCase{"WithSubfolders", 1, {"B", "B/x/y", "AB"}, {"B"}}),
                         [](const ::testing::TestParamInfo<RelocationCase>& info) { return info.param.name; });

} // namespace
