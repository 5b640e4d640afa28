/*
 * Runs the actions that write tags, labels, comments and keywords, and the ones that only steer a
 * rule, on a plain file and on a symbolic link that refuses such writes. The run() helper builds a
 * new action, sets its parameter and option and executes it once; the tests then read the
 * annotations back from disk and look at the run dictionary. A write that changed something sets
 * the file-changed flag, one that would change nothing succeeds without it, and a failure sets the
 * dirty flag.
 */
#include "ActionFixture.h"

#include "model/actions/AddFinderCommentAction.h"
#include "model/actions/AddKeywordsAction.h"
#include "model/actions/AddOpenMetaTagsAction.h"
#include "model/actions/AddTagsAction.h"
#include "model/actions/ContinueAction.h"
#include "model/actions/HideExtensionAction.h"
#include "model/actions/LabelAction.h"
#include "model/actions/NullAction.h"
#include "model/actions/RemoveTagsAction.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"

#include "platform/files/FileAnnotations.h"

using Action = ComVantorel_FerloAction;
using platform::FileAnnotations;

namespace actiontest {
namespace {

// Each test starts with both items. The link points to the plain file, so an action that followed
// it would write to report.pdf and succeed, and the tests that expect a refusal would fail.
class MetadataActionsTest : public ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        file_ = fileData(write(QStringLiteral("in/report.pdf"), "pdf"), path(QStringLiteral("in")));
        // A link carries no user attributes: every write to it is refused.
        ASSERT_EQ(::symlink("report.pdf", QFile::encodeName(path(QStringLiteral("in/link.pdf"))).constData()), 0);
        link_ = fileData(path(QStringLiteral("in/link.pdf")), path(QStringLiteral("in")));
    }

    // A new action for every call, so nothing carries over from one to the next. What the option
    // means depends on the action; for keywords it is replacing the existing ones. The run
    // dictionary may be null when its flags do not matter.
    template <typename T>
    bool run(const platform::Value& parameter, const FilePtr& file, platform::Dictionary* run, bool option = false)
    {
        auto action = std::make_shared<T>();
        action->setParameter(parameter);
        action->setOption(option);
        return action->executeWithObject(file, run);
    }

    // Reading failures become a list of their own. Were they an empty list, the check that all
    // tags are gone would pass on a file that could not be read.
    QStringList tags() const { return FileAnnotations::tags(file_->path(), nullptr).value_or(QStringList{"<error>"}); }

    FilePtr file_;
    FilePtr link_;
};

TEST_F(MetadataActionsTest, LabelIsSetAndRemovedAndARefusalIsAnError)
{
    // The tag is there to show that setting a label leaves the file's other tags as they are.
    ASSERT_TRUE(FileAnnotations::setTags(file_->path(), {QStringLiteral("Work")}, nullptr));
    platform::Dictionary runDictionary;
    EXPECT_TRUE(run<ComVantorel_FerloLabelAction>(3, file_, &runDictionary));
    EXPECT_EQ(file_->labelColor(), 3u);
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::fileChangedKey));
    EXPECT_EQ(tags(), QStringList{QStringLiteral("Work")});
    EXPECT_TRUE(run<ComVantorel_FerloLabelAction>(0, file_, nullptr));
    // Read from the file itself and not from the file data, so a value that was only remembered
    // would not pass. A label of 0 means none.
    EXPECT_EQ(FileAnnotations::label(file_->path(), nullptr), 0);

    // A refused write sets the dirty flag but not the file-changed flag, because nothing on disk
    // is different.
    platform::Dictionary refused;
    EXPECT_FALSE(run<ComVantorel_FerloLabelAction>(2, link_, &refused));
    EXPECT_TRUE(Action::runFlag(&refused, Action::dirtyKey));
    EXPECT_FALSE(Action::runFlag(&refused, Action::fileChangedKey));
    EXPECT_TRUE(lastErrorMessage(link_).contains(QLatin1String("color label"))) << lastErrorMessage(link_).toStdString();
}

TEST_F(MetadataActionsTest, KeywordsThatCannotBeWrittenAreAnErrorNotASuccess)
{
    platform::Dictionary runDictionary;
    EXPECT_FALSE(run<ComVantorel_FerloAddKeywordsAction>(platform::Array{"a", "b"}, file_, &runDictionary));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
    EXPECT_TRUE(file_->lastError().has_value());
    // Replacing the keywords by the ones the file has writes nothing.
    auto replace = std::make_shared<ComVantorel_FerloAddKeywordsAction>();
    // The file has no keywords and is given an empty list, so the result equals what is there:
    // success, and no flag for a change.
    replace->setParameter(platform::Array());
    replace->setOption(true);
    // For this action setOption() ends up in the options under this key.
    EXPECT_TRUE(replace->options().value(QStringLiteral("replaceExisting")).toBool());
    platform::Dictionary unchanged;
    EXPECT_TRUE(replace->executeWithObject(file_, &unchanged));
    EXPECT_FALSE(Action::runFlag(&unchanged, Action::fileChangedKey));
}

TEST_F(MetadataActionsTest, OpenMetaTagsWithoutTheToolAreAnError)
{
    platform::Dictionary runDictionary;
    EXPECT_FALSE(run<ComVantorel_FerloAddOpenMetaTagsAction>(platform::Array{"x"}, file_, &runDictionary));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
}

TEST_F(MetadataActionsTest, CommentIsTrimmedWrittenOnceAndARefusalIsReported)
{
    // The pieces render to two blanks, "note on report", a blank and a newline. Trimming applies
    // to the whole result, so the blanks inside stay. The name token gives the name without its
    // extension.
    const platform::Array pattern{QStringLiteral("  note on "), ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name")),
                                  QStringLiteral(" \n")};
    platform::Dictionary runDictionary;
    EXPECT_TRUE(run<ComVantorel_FerloAddFinderCommentAction>(pattern, file_, &runDictionary));
    EXPECT_EQ(FileAnnotations::comment(file_->path(), nullptr), QStringLiteral("note on report"));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::fileChangedKey));

    platform::Dictionary again;
    // The same text again, now as a plain string instead of a list of tokens. It equals the stored
    // comment, so nothing is written and no change is reported.
    EXPECT_TRUE(run<ComVantorel_FerloAddFinderCommentAction>(QStringLiteral("note on report"), file_, &again));
    EXPECT_FALSE(Action::runFlag(&again, Action::fileChangedKey));

    platform::Dictionary refused;
    EXPECT_FALSE(run<ComVantorel_FerloAddFinderCommentAction>(QStringLiteral("x"), link_, &refused));
    EXPECT_TRUE(Action::runFlag(&refused, Action::dirtyKey));
    EXPECT_FALSE(Action::runFlag(&refused, Action::fileChangedKey));
    EXPECT_TRUE(lastErrorMessage(link_).contains(QLatin1String("comment")));
    EXPECT_TRUE(link_->lastError().has_value());
}

TEST_F(MetadataActionsTest, TagsAreAddedAndRemovedByNameAndToken)
{
    ASSERT_TRUE(FileAnnotations::setTags(file_->path(), {QStringLiteral("b"), QStringLiteral("old")}, nullptr));
    // Renders to x-.pdf for this file, as the extension token includes the dot.
    auto byName = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("tag"));
    byName->setSubTokens(platform::Array{QStringLiteral("x-"), ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension"))});
    // A tag that renders to nothing; it must be passed over both when adding and when removing.
    auto empty = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("tag"));
    empty->setSubTokens(platform::Array{QString()});
    const platform::Array added{QStringLiteral("a"), QStringLiteral("b"), platform::Value(byName), platform::Value(byName),
                                platform::Value(empty)};
    auto add = std::make_shared<ComVantorel_FerloAddTagsAction>();
    add->setParameter(added);
    // Only the tags given as plain names are listed here. The dynamic ones are counted as entered:
    // byName twice and the empty one make three.
    EXPECT_EQ(add->referencedTags(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(add->dynamicTags().size(), 3);
    platform::Dictionary runDictionary;
    EXPECT_TRUE(add->executeWithObject(file_, &runDictionary));
    // Existing tags keep their place at the front. The plain b is not added a second time, while
    // the dynamic tag listed twice is also written twice.
    EXPECT_EQ(tags(), QStringList({"b", "old", "a", "x-.pdf", "x-.pdf"}));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::fileChangedKey));

    // One mention removes both copies of x-.pdf. With b gone too, old and a remain in their order.
    EXPECT_TRUE(run<ComVantorel_FerloRemoveTagsAction>(platform::Array{platform::Value(byName), QStringLiteral("b"),
                                                                        platform::Value(empty)},
                                                        file_, nullptr));
    EXPECT_EQ(tags(), QStringList({"old", "a"}));
    // No parameter removes nothing, whereas the list holding a single null value further down
    // removes every tag. Keep the two cases apart when changing how the parameter is read.
    EXPECT_TRUE(run<ComVantorel_FerloRemoveTagsAction>(platform::Value(), file_, nullptr));
    EXPECT_EQ(tags(), QStringList({"old", "a"}));
    EXPECT_TRUE(run<ComVantorel_FerloRemoveTagsAction>(platform::Array{platform::Value()}, file_, nullptr));
    EXPECT_EQ(tags(), QStringList());
}

TEST_F(MetadataActionsTest, FlowKindsAndHiddenExtensions)
{
    platform::Dictionary runDictionary;
    EXPECT_TRUE(run<ComVantorel_FerloNullAction>(platform::Value(), file_, &runDictionary));
    EXPECT_TRUE(runDictionary.isEmpty());
    auto proceed = std::make_shared<ComVantorel_FerloContinueAction>();
    EXPECT_TRUE(proceed->alwaysRun());
    // Without a run dictionary there is nowhere to set the continue flag, and the action still
    // succeeds.
    EXPECT_TRUE(proceed->executeWithObject(file_, nullptr));
    EXPECT_TRUE(proceed->executeWithObject(file_, &runDictionary));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::continueKey));

    auto hide = std::make_shared<ComVantorel_FerloHideExtensionAction>();
    hide->setParameter(true);
    // Invalid even with its parameter set, since the platform and not the configuration is the
    // reason.
    EXPECT_FALSE(hide->isValid());
    EXPECT_TRUE(hide->unavailableReason().contains(QLatin1String("Linux")));
    platform::Dictionary refused;
    EXPECT_FALSE(hide->executeWithObject(file_, &refused));
    EXPECT_TRUE(Action::runFlag(&refused, Action::dirtyKey));
    // The error on the file repeats the reason word for word, so both places tell the user the
    // same.
    EXPECT_EQ(file_->lastError()->description, hide->unavailableReason());
}

} // namespace
} // namespace actiontest
