// Compound conditions: AND, OR and NOT over their parts (short-circuits,
// always-evaluate parts, fire times and polling folded from the parts,
// delegates), their side data and queries, and the compound with a file
// target over real folders (sub-files, parent, siblings; empty and
// hidden-only folders; the context it borrows and gives back, also when an
// exception leaves it), its keyed coding and its text.

#include "model/rules/CompoundBehaviour.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/ConditionSideData.h"
#include "model/rules/FireTimeFold.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/TargetCompoundBehaviour.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PropertyList.h"
#include "tests/model/files/DescendantFixture.h"
#include "tests/model/rules/CompoundTestSupport.h"
#include "tests/model/rules/ConditionTestSupport.h"

#include <QUrl>

using platform::CompoundPredicate;
using platform::Date;
using platform::Dictionary;
using platform::PredicatePtr;
using platform::Value;
using Compound = ComVantorel_FerloCompoundPredicate;
using Cmp = platform::ComparisonPredicate;
using Fold = ComVantorel_FerloFireTimeFold;

namespace {

constexpr double never = pemmetMaxTimeInterval;

// ------------------------------------------------------------ folding times

TEST(FireTimeFold, FoldsAnswersAsAllOrAny)
{
    // T1 < T2 < T3; the third element of an answer: it polls.
    constexpr double t1 = 100, t2 = 200, t3 = 300;
    struct Answer {
        bool result;
        double time;
        bool polls;
    };
    struct Case {
        const char* what;
        Fold::Kind kind;
        std::vector<Answer> answers;
        bool result;
        double fireTime;
        bool settled; // the last answer settled the group
    };
    const Case cases[] = {
        {"all: earliest matching time", Fold::Kind::all, {{true, t2, false}, {true, t1, false}}, true, t1, false},
        {"all: latest failing time, never ignored", Fold::Kind::all,
         {{true, t3, false}, {false, t1, false}, {false, t2, false}, {false, never, true}}, false, t2, false},
        {"all: a failing answer that never changes settles", Fold::Kind::all,
         {{true, t1, false}, {false, never, false}}, false, t1, true},
        {"any: latest matching time, never ignored", Fold::Kind::any,
         {{true, t1, false}, {true, never, true}, {true, t2, false}}, true, t2, false},
        {"any: earliest failing time", Fold::Kind::any, {{false, t3, false}, {false, t1, false}}, false, t1, false},
        {"any: a matching answer that never changes settles", Fold::Kind::any,
         {{false, t1, false}, {true, never, false}}, true, t1, true},
        {"all of nothing holds for ever", Fold::Kind::all, {}, true, never, false},
        {"any of nothing fails for ever", Fold::Kind::any, {}, false, never, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fold fold(c.kind);
        bool settled = false;
        for (const Answer& answer : c.answers)
            settled = fold.add(answer.result, answer.time, answer.polls);
        EXPECT_EQ(fold.result(), c.result);
        EXPECT_EQ(fold.fireTime(), c.fireTime);
        EXPECT_EQ(settled, c.settled);
    }
}

TEST(FireTimeFold, WithoutTimesTheDecidingAnswerSettles)
{
    Fold all(Fold::Kind::all);
    EXPECT_FALSE(all.add(true, std::nullopt, false));
    EXPECT_TRUE(all.add(false, std::nullopt, false));
    Fold any(Fold::Kind::any);
    EXPECT_FALSE(any.add(false, std::nullopt, false));
    EXPECT_TRUE(any.add(true, std::nullopt, false));
}

// ------------------------------------------------------------ fixture

// A watched folder with a pass over it, a clock at the pass's process time P
// and a file "dated.txt" modified at P + 2 h and read long ago, on which the
// comparisons below answer with known times:
//   matchAt7200  modified in the next 3 h:  YES, changes at P + 2 h
//   failAt3600   modified in the next 1 h:  NO,  changes at P + 1 h
//   failPolling  accessed in the last 10 s: NO,  never, polls
//   failNever    name is "nomatch":         NO,  never
//   matchNever   name is "dated.txt":       YES, never
class CompoundConditionTest : public DescendantFixture {
protected:
    void SetUp() override
    {
        DescendantFixture::SetUp();
        ferloRegisterRuleClasses();
        addFile(QStringLiteral("dated.txt"));
        ASSERT_TRUE(setFileDates(at(QStringLiteral("dated.txt")), Date(processTime + 7200), Date(processTime - 1e5)));
        pass = passRoot();
    }

    FileDataPtr item(const QString& relative)
    {
        return pass->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(relative)));
    }
    Dictionary passContext() const { return *pass->executionContext(); }

    static PredicatePtr matchAt7200() { return conditions::custom("dateModified", "ferloIsInTheNext:", 10800); }
    static PredicatePtr failAt3600() { return conditions::custom("dateModified", "ferloIsInTheNext:", 3600); }
    static PredicatePtr failPolling() { return conditions::custom("dateAccessed", "ferloIsInTheLast:", 10); }
    static PredicatePtr failNever() { return conditions::nameIs(QStringLiteral("nomatch")); }
    static PredicatePtr matchNever() { return conditions::nameIs(QStringLiteral("dated.txt")); }

    struct Outcome {
        bool result;
        double fireTime;
        bool polls;
    };
    Outcome evaluate(const PredicatePtr& node, const FileDataPtr& file)
    {
        Outcome outcome{false, 0, false};
        outcome.result = ferloEvaluateWithObject(node, file, &outcome.fireTime, &outcome.polls);
        return outcome;
    }

    platform::ManualClock clock{Date(processTime)};
    platform::ScopedClock clockScope{clock};
    FileDataPtr pass;
};

// ------------------------------------------------------------ AND, OR, NOT

TEST_F(CompoundConditionTest, AndFoldsThePartsTimesAndPolling)
{
    const auto node = CompoundPredicate::andPredicateWithSubpredicates({matchAt7200(), failAt3600(), failPolling()});
    const Outcome outcome = evaluate(node, item("dated.txt"));
    EXPECT_FALSE(outcome.result);
    // It can start matching once the failing part with a time changes, and
    // the polling part is polled.
    EXPECT_EQ(outcome.fireTime, processTime + 3600);
    EXPECT_TRUE(outcome.polls);
}

TEST_F(CompoundConditionTest, SettledAndSkipsPartsUnlessTheyMustBeEvaluated)
{
    const auto later = RecordingPredicate::always(true);
    const auto node = CompoundPredicate::andPredicateWithSubpredicates({matchAt7200(), failNever(), later});
    const FileDataPtr file = item("dated.txt");

    Outcome outcome = evaluate(node, file);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.fireTime, processTime + 7200) << "the matching part's time; the failing one never changes";
    EXPECT_TRUE(later.get()->seen.isEmpty());

    // An always-evaluate part (as precaching finds it) is still evaluated.
    ComVantorel_FerloConditionSideData::of(*node).setAlwaysEvaluateParts(QList<PredicatePtr>{later});
    outcome = evaluate(node, file);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(later->seen, QStringList{QStringLiteral("dated.txt")});

    // Without a fire time the first failing part settles it at once.
    const auto first = RecordingPredicate::always(false);
    const auto second = RecordingPredicate::always(true);
    EXPECT_FALSE(ferloEvaluateWithObject(CompoundPredicate::andPredicateWithSubpredicates({first, second}), file));
    EXPECT_EQ(first->seen.size(), 1);
    EXPECT_TRUE(second->seen.isEmpty());
}

TEST_F(CompoundConditionTest, SettledOrEvaluatesOnlyPartsThatCaptureTokensStillNeeded)
{
    const FileDataPtr file = item("dated.txt");
    const auto token = std::make_shared<FakeToken>(QStringLiteral("Invoice"));
    const auto capturing = RecordingPredicate::always(true);
    const auto plain = RecordingPredicate::always(true);
    const auto node = CompoundPredicate::orPredicateWithSubpredicates({matchNever(), plain, capturing});

    EXPECT_TRUE(ferloEvaluateWithObject(node, file, nullptr, nullptr));
    EXPECT_TRUE(plain->seen.isEmpty());
    EXPECT_TRUE(capturing->seen.isEmpty());

    // The last part captures a token no matching part has captured yet.
    ComVantorel_FerloConditionSideData::of(*capturing).setCachedCustomAttributes(QList<platform::ObjectPtr>{token});
    ComVantorel_FerloConditionSideData::of(*node).setCachedCustomAttributes(QList<platform::ObjectPtr>{token});
    double fireTime = 0;
    EXPECT_TRUE(ferloEvaluateWithObject(node, file, &fireTime, nullptr));
    EXPECT_TRUE(plain->seen.isEmpty());
    EXPECT_EQ(capturing->seen.size(), 1);
    EXPECT_EQ(fireTime, never) << "a matching part that never changes settles an OR for good";
}

TEST_F(CompoundConditionTest, NotPassesItsPartsTimeOn)
{
    const FileDataPtr file = item("dated.txt");
    struct Case {
        const char* what;
        PredicatePtr part;
        bool result;
        double fireTime;
    };
    const Case cases[] = {
        {"over a failing part", failAt3600(), true, processTime + 3600},
        {"over a matching part", matchAt7200(), false, processTime + 7200},
        {"over a part that polls", failPolling(), true, never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = evaluate(CompoundPredicate::notPredicateWithSubpredicate(c.part), file);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.fireTime, c.fireTime);
    }
    EXPECT_TRUE(evaluate(CompoundPredicate::notPredicateWithSubpredicate(failPolling()), file).polls);
    EXPECT_THROW(ferloEvaluateWithObject(CompoundPredicate::make(CompoundPredicate::Not, {}), file),
                 platform::FerloException);
}

TEST_F(CompoundConditionTest, DelegateHearsEveryPartAndTheRecordIsMerged)
{
    const FileDataPtr file = item("dated.txt");
    const auto later = RecordingPredicate::always(true);
    const auto node = CompoundPredicate::andPredicateWithSubpredicates({failNever(), later});
    const auto delegate = std::make_shared<CollectingDelegate>();
    setFerloDelegate(*node, delegate);
    const auto callers = std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, file);

    EXPECT_FALSE(ferloEvaluateWithObject(node, file, nullptr, nullptr, callers));
    EXPECT_EQ(later->seen.size(), 1) << "a listening delegate sees every part";
    ASSERT_EQ(delegate->records.size(), 1u);
    const auto& own = delegate->records.front();
    EXPECT_NE(own, callers);
    EXPECT_FALSE(own->doesMatch());
    EXPECT_TRUE(own->wasEvaluated());
    EXPECT_EQ(own->matchedFile(), file);
    EXPECT_TRUE(callers->failedFields().contains(Value(QStringLiteral("name")))) << "merged into the caller's record";
    EXPECT_FALSE(callers->wasEvaluated());
}

// ------------------------------------------------------------ precaching and queries

TEST_F(CompoundConditionTest, PrecacheFindsAlwaysEvaluatePartsAndGivesRankingPartsTheirFilter)
{
    const auto didChange = conditions::custom("name", "ferloDidChange:", Value());
    const auto negatedDidChange = CompoundPredicate::notPredicateWithSubpredicate(
        conditions::custom("tags", "ferloDidChange:", Value()));
    const auto node = CompoundPredicate::andPredicateWithSubpredicates({matchNever(), didChange, negatedDidChange});
    EXPECT_TRUE(ferloAlwaysEvaluate(*node)) << "before precaching: asked of the parts";
    ferloPrecache(node);
    EXPECT_TRUE(ferloAlwaysEvaluate(*node));
    EXPECT_EQ(ComVantorel_FerloConditionSideData::of(*node).alwaysEvaluateParts(),
              (QList<PredicatePtr>{didChange, negatedDidChange}));
    EXPECT_EQ(ferloMonitoredAttributes(*node), (QStringList{"name", "tags"}));

    const auto plain = CompoundPredicate::orPredicateWithSubpredicates({matchNever()});
    ferloPrecache(plain);
    EXPECT_FALSE(ferloAlwaysEvaluate(*plain));

    // A top-3 condition on the date added ranks the file only among the
    // siblings of the same kind; a NOT over it still ranks.
    const auto top = conditions::custom("dateAdded", "ferloIsInTheTop:", 3);
    const auto kind = conditions::compare("kind", Cmp::EqualTo, QStringLiteral("PDF document"));
    const auto otherTop = conditions::custom("size", "ferloIsInTheTop:", 1);
    const auto notName = CompoundPredicate::notPredicateWithSubpredicate(failNever());
    const auto group = Compound::andPredicateWithSubpredicates(
        {top, kind, CompoundPredicate::notPredicateWithSubpredicate(otherTop), notName});
    ferloPrecache(group);
    const QString filter = QStringLiteral("kind ==[cd] \"PDF document\" AND (NOT name ==[cd] \"nomatch\")");
    ASSERT_TRUE(ferloRankFilterPredicate(*top));
    EXPECT_EQ(ferloRankFilterPredicate(*top)->predicateFormat(), filter);
    ASSERT_TRUE(ferloRankFilterPredicate(*otherTop));
    EXPECT_EQ(ferloRankFilterPredicate(*otherTop)->predicateFormat(), filter);
    EXPECT_FALSE(ferloRankFilterPredicate(*kind));
    EXPECT_FALSE(ferloRankFilterPredicate(*group->subpredicates().at(2))) << "the comparison ranks, not its NOT";
}

TEST_F(CompoundConditionTest, QueriesCombineTheParts)
{
    const auto negated = CompoundPredicate::notPredicateWithSubpredicate(failNever());
    EXPECT_EQ(ferloAttribute(*negated), Value(QStringLiteral("name")));
    EXPECT_EQ(ferloValue(*negated), Value(QStringLiteral("nomatch")));
    ASSERT_TRUE(ferloOperator(*negated));
    EXPECT_TRUE(ferloOperator(*negated)->isNegated());
    EXPECT_EQ(ferloOperator(*negated)->operatorType(), ComVantorel_FerloOperator::equalTo);
    EXPECT_TRUE(ferloIsConfigurable(*negated));

    const auto both = CompoundPredicate::andPredicateWithSubpredicates({failNever(), negated});
    EXPECT_TRUE(ferloAttribute(*both).isNull());
    EXPECT_FALSE(ferloOperator(*both));
    // Each level puts a blank before its parts' texts (which carry their own).
    EXPECT_EQ(ferloSearchText(*both), QStringLiteral("  nomatch   nomatch"));
    EXPECT_EQ(ferloSearchText(*CompoundPredicate::andPredicateWithSubpredicates({})), QStringLiteral(""));
    EXPECT_FALSE(ferloUsesDateAdded(*both));
    EXPECT_TRUE(ferloUsesDateAdded(*CompoundPredicate::orPredicateWithSubpredicates(
        {failNever(),
         CompoundPredicate::notPredicateWithSubpredicate(conditions::custom("dateAdded", "ferloIsInTheLast:", 5))})));

    const auto size = conditions::compare("sizeObject", Cmp::GreaterThan, 5);
    const auto count = conditions::compare("subitemCount", Cmp::GreaterThan, 5);
    constexpr quint64 all = ComVantorel_FerloConditionBehaviour::allLevels;
    struct Case {
        const char* what;
        PredicatePtr node;
        quint64 depth;
    };
    const Case cases[] = {
        {"size and sub-item count", CompoundPredicate::andPredicateWithSubpredicates({count, size}), all},
        {"sub-item count", CompoundPredicate::orPredicateWithSubpredicates({failNever(), count}), 1},
        {"nothing below", CompoundPredicate::andPredicateWithSubpredicates({failNever()}), 0},
        {"any sub-file", Compound::make(CompoundPredicate::And, Compound::anySubfile, {failNever()}), all},
        {"all sub-files", Compound::make(CompoundPredicate::And, Compound::allSubfiles, {}), all},
        {"siblings", Compound::make(CompoundPredicate::And, Compound::anySibling, {count}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ferloMaxDirectoryDepth(*c.node), c.depth);
    }
}

TEST_F(CompoundConditionTest, CopiesAndConversionsKeepTheTarget)
{
    const auto node = Compound::make(CompoundPredicate::Or, Compound::allSiblings, {failNever(), matchNever()});
    const auto copied = std::dynamic_pointer_cast<Compound>(pemmetDeepCopy(node));
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->isEqual(*node));
    EXPECT_NE(copied->subpredicates().front(), node->subpredicates().front());
    EXPECT_EQ(std::dynamic_pointer_cast<Compound>(node->copy())->predicateTarget(), Compound::allSiblings);
    EXPECT_EQ(std::dynamic_pointer_cast<Compound>(node->deepCopy())->predicateTarget(), Compound::allSiblings);

    const auto rebuilt = ComVantorel_FerloCompoundBehaviour::forNode(*node).ferloPredicateWithSubpredicates(
        *node, {matchNever()});
    ASSERT_TRUE(std::dynamic_pointer_cast<Compound>(rebuilt));
    EXPECT_EQ(std::dynamic_pointer_cast<Compound>(rebuilt)->predicateTarget(), Compound::allSiblings);
    EXPECT_FALSE(std::dynamic_pointer_cast<Compound>(ComVantorel_FerloCompoundBehaviour::forNode(
        *CompoundPredicate::andPredicateWithSubpredicates({}))
                                                         .ferloPredicateWithSubpredicates(*node, {})));

    // A conversion that drops the "nomatch" part and replaces the top node
    // by a new targeted compound of target 0: the new node takes the target.
    QList<quint64> depths;
    const auto converted = ferloConvertUsingBlock(node, [&](const PredicatePtr& part, quint64 depth) -> PredicatePtr {
        depths.append(depth);
        if (part->predicateFormat().contains(QLatin1String("nomatch")))
            return nullptr;
        if (depth == 0)
            return Compound::make(CompoundPredicate::And, Compound::file, part->subpredicateList());
        return part;
    });
    const auto convertedCompound = std::dynamic_pointer_cast<Compound>(converted);
    ASSERT_TRUE(convertedCompound);
    EXPECT_EQ(convertedCompound->predicateTarget(), Compound::allSiblings);
    EXPECT_EQ(convertedCompound->compoundPredicateType(), CompoundPredicate::And);
    EXPECT_EQ(convertedCompound->predicateFormat(), QStringLiteral("name ==[cd] \"dated.txt\""));
    EXPECT_EQ(depths, (QList<quint64>{1, 1, 0}));
    EXPECT_EQ(ferloConvertUsingBlock(node, nullptr), node);
}

// ------------------------------------------------------------ targets

// In the watched folder:
//   box/ a.txt b.txt .hidden.txt sub/ c.txt deeper/ d.txt
//   empty/   hiddenonly/ .x   alone/ only.txt   plain.txt
class TargetTest : public CompoundConditionTest {
protected:
    void SetUp() override
    {
        CompoundConditionTest::SetUp();
        for (const char* name : {"box/a.txt", "box/b.txt", "box/.hidden.txt", "box/sub/c.txt", "box/sub/deeper/d.txt",
                                 "hiddenonly/.x", "alone/only.txt", "plain.txt"}) {
            const QString relative = QString::fromLatin1(name);
            makeFolder(QFileInfo(relative).path());
            addFile(relative);
        }
        makeFolder(QStringLiteral("empty"));
    }

    static PredicatePtr targeted(quint64 target, std::vector<PredicatePtr> parts,
                                 CompoundPredicate::Type type = CompoundPredicate::And)
    {
        return Compound::make(type, target, std::move(parts));
    }

    Dictionary recordOf(const FileDataPtr& file) const { return *file->ferloAttributes(); }
};

TEST_F(TargetTest, AnySubfileStopsAtTheFirstMatchAndCoversTheFoldersItMet)
{
    const auto part = RecordingPredicate::named(QStringLiteral("c.txt"));
    const FileDataPtr box = item("box");
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::anySubfile, {part}), box));
    EXPECT_EQ(part->seen, (QStringList {"a.txt", "b.txt", "sub", "c.txt"}))
        << "hidden items stay out, deeper is not reached";
    EXPECT_TRUE(recordOf(box).value(QStringLiteral("Cover")).toBool());
    const Dictionary sub = entry(recordOf(box).value(RecordKeys::contents).toDictionary(), QStringLiteral("sub"));
    EXPECT_TRUE(sub.value(QStringLiteral("Cover")).toBool());
    EXPECT_FALSE(entry(sub.value(RecordKeys::contents).toDictionary(), QStringLiteral("deeper")).contains("Cover"));

    EXPECT_FALSE(ferloEvaluateWithObject(targeted(Compound::anySubfile, {RecordingPredicate::named("nothing")}), box));
}

TEST_F(TargetTest, AllSubfilesSeesEveryLevelAndRaisesTheMaximumLevelOfThePass)
{
    const auto part = RecordingPredicate::always(true);
    const FileDataPtr box = item("box");
    const Dictionary context = passContext();
    Outcome outcome = evaluate(targeted(Compound::allSubfiles, {part}), box);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.fireTime, never);
    EXPECT_EQ(part->seen, (QStringList{"a.txt", "b.txt", "sub", "c.txt", "deeper", "d.txt"}));
    EXPECT_TRUE(box->executionContext()->isSameObject(context)) << "the pass's context is back";
    EXPECT_EQ(context.value(Keys::maxSubdirLevel).toInteger(), 3) << "box/sub/deeper/d.txt";
    EXPECT_FALSE(context.contains(Keys::dateLastMatched));
    const Dictionary sub = entry(recordOf(box).value(RecordKeys::contents).toDictionary(), QStringLiteral("sub"));
    EXPECT_TRUE(entry(sub.value(RecordKeys::contents).toDictionary(), QStringLiteral("deeper"))
                    .value(QStringLiteral("Cover"))
                    .toBool());

    const auto failing = RecordingPredicate::named(QStringLiteral("a.txt"));
    outcome = evaluate(targeted(Compound::allSubfiles, {failing}), box);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.fireTime, never) << "an item that never changes settles the scan";
    EXPECT_EQ(failing->seen, (QStringList{"a.txt", "b.txt"}));
}

TEST_F(TargetTest, EmptyHiddenOnlyMissingAndPlainItems)
{
    struct Case {
        const char* what;
        const char* path;
        quint64 target;
        bool scanInvisibles;
        bool result;
        QStringList seen;
    };
    const Case cases[] = {
        {"the folder itself", "empty", Compound::file, false, false, {"empty"}},
        {"all sub-files of an empty folder", "empty", Compound::allSubfiles, false, false, {}},
        {"any sub-file of an empty folder", "empty", Compound::anySubfile, false, false, {}},
        {"all sub-files of a folder of hidden items", "hiddenonly", Compound::allSubfiles, false, true, {}},
        {"any sub-file of a folder of hidden items", "hiddenonly", Compound::anySubfile, false, false, {}},
        {"hidden items scanned", "hiddenonly", Compound::allSubfiles, true, false, {".x"}},
        {"all sub-files of a missing path", "gone", Compound::allSubfiles, false, false, {}},
        {"any sibling of a file alone", "alone/only.txt", Compound::anySibling, false, false, {"only.txt"}},
        {"all siblings of a file alone", "alone/only.txt", Compound::allSiblings, false, false, {"only.txt"}},
        {"siblings of a missing file", "alone/gone", Compound::allSiblings, false, false, {"only.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passContext().setValue(Keys::scanInvisibles, c.scanInvisibles);
        const auto part = RecordingPredicate::always(false);
        const FileDataPtr file = QFileInfo::exists(at(c.path)) ? item(c.path) : FileData::fileDataWithPath(at(c.path));
        if (!file->executionContext())
            file->setExecutionContext(passContext());
        EXPECT_EQ(ferloEvaluateWithObject(targeted(c.target, {part}), file), c.result);
        EXPECT_EQ(part->seen, c.seen);
    }
    // A file alone in its folder is its only sibling: the answer is its own.
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::allSiblings, {RecordingPredicate::named("only.txt")}),
                                        item("alone/only.txt")));
}

TEST_F(TargetTest, SubfilesOfAPlainFileFailWithoutTouchingTheContext)
{
    const FileDataPtr file = item("plain.txt");
    const Dictionary context = passContext();
    const Dictionary before = context.deepCopy();
    const auto part = RecordingPredicate::always(true);
    for (quint64 target : {Compound::anySubfile, Compound::allSubfiles}) {
        const Outcome outcome = evaluate(targeted(target, {part}), file);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.fireTime, never);
    }
    EXPECT_TRUE(part->seen.isEmpty());
    EXPECT_TRUE(file->executionContext()->isSameObject(context));
    EXPECT_TRUE(context.isEqual(before));
}

TEST_F(TargetTest, ParentAndSiblingsAreTestedWithTheFilesMatchDate)
{
    const FileDataPtr file = item("box/a.txt");
    const Date matched(processTime - 3600);
    recordOf(file).setValue(RecordKeys::dateMatched, matched);

    const auto parentPart = RecordingPredicate::always(true);
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::parent, {parentPart}), file));
    EXPECT_EQ(parentPart->seen, QStringList{"box"});

    // The folder and the siblings answer the file's match date.
    const auto sameMatchDate = conditions::compare("dateMatched", Cmp::EqualTo, matched);
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::parent, {sameMatchDate}), file));
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::allSiblings, {sameMatchDate}), file));
    EXPECT_FALSE(ferloEvaluateWithObject(sameMatchDate, item("box/b.txt"))) << "outside the scan, its own";

    const auto siblingPart = RecordingPredicate::named(QStringLiteral("zzz"));
    EXPECT_FALSE(ferloEvaluateWithObject(targeted(Compound::anySibling, {siblingPart}), file));
    EXPECT_EQ(siblingPart->seen, (QStringList{"a.txt", "b.txt", "sub"})) << "directly in the folder only";
    EXPECT_TRUE(file->executionContext()->isSameObject(passContext()));
}

TEST_F(TargetTest, SiblingsFoldTheirTimes)
{
    // In the next 3 h: a.txt (P+2h) and sub (P+2.8h) match, b.txt (P+5.6h)
    // fails until P+2.6h.
    ASSERT_TRUE(setFileDates(at("box/a.txt"), Date(processTime + 7200), Date(processTime)));
    ASSERT_TRUE(setFileDates(at("box/b.txt"), Date(processTime + 20000), Date(processTime)));
    ASSERT_TRUE(setFileDates(at("box/sub"), Date(processTime + 10000), Date(processTime)));
    const FileDataPtr file = item("box/a.txt");

    Outcome outcome = evaluate(targeted(Compound::allSiblings, {matchAt7200()}), file);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.fireTime, processTime + 7200) << "the earliest change of a matching sibling";
    outcome = evaluate(targeted(Compound::anySibling, {matchAt7200()}), file);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.fireTime, processTime + 9200) << "b.txt starts matching before the last match ends";

    // A matching sibling that never changes settles "any" for good.
    const auto part = RecordingPredicate::named(QStringLiteral("b.txt"));
    outcome = evaluate(targeted(Compound::anySibling, {part}), file);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.fireTime, never);
    EXPECT_EQ(part->seen, (QStringList{"a.txt", "b.txt"}));
}

TEST_F(TargetTest, AlwaysEvaluatePartsSeeEveryItemAfterTheResultIsSettled)
{
    const auto part = RecordingPredicate::named(QStringLiteral("a.txt"));
    const auto node = targeted(Compound::anySubfile, {part});
    ComVantorel_FerloConditionSideData::of(*node).setAlwaysEvaluateParts(QList<PredicatePtr>{part});
    const Outcome outcome = evaluate(node, item("box"));
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.fireTime, never);
    EXPECT_EQ(part->seen.size(), 6);
}

TEST_F(TargetTest, DelegateHearsEachItemButTheCallersRecordStaysUntouched)
{
    const FileDataPtr file = item("box/a.txt");
    const auto node = targeted(Compound::anySibling, {RecordingPredicate::named(QStringLiteral("zzz"))});
    const auto delegate = std::make_shared<CollectingDelegate>();
    setFerloDelegate(*node, delegate);
    const auto callers = std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, file);
    EXPECT_FALSE(ferloEvaluateWithObject(node, file, nullptr, nullptr, callers));
    QStringList heard;
    for (const auto& record : delegate->records)
        heard.append(QFileInfo(record->matchedFile()->path()).fileName());
    EXPECT_EQ(heard, (QStringList{"a.txt", "b.txt", "sub"}));
    EXPECT_FALSE(callers->wasEvaluated());
    EXPECT_TRUE(callers->failedFields().isEmpty());
}

TEST_F(TargetTest, ATargetAboveFiveRaises)
{
    const FileDataPtr file = item("box/a.txt");
    try {
        ferloEvaluateWithObject(targeted(6, {RecordingPredicate::always(true)}), file);
        FAIL() << "no exception";
    } catch (const platform::FerloException& exception) {
        EXPECT_EQ(exception.name(), QStringLiteral("NSInternalInconsistencyException"));
        EXPECT_EQ(exception.reason(), QStringLiteral("Invalid switch state on predicate target."));
    }
    EXPECT_TRUE(file->executionContext()->isSameObject(passContext()));
}

// An exception that leaves a scan (an unreadable attribute of one sub-file)
// gives the file its pass's context back, with what the scan changed.
TEST_F(TargetTest, AnExceptionLeavingAScanGivesThePassContextBack)
{
    const FileDataPtr box = item("box");
    Dictionary context = passContext();
    context.setValue(Keys::isDirty, false);
    const auto part = RecordingPredicate::always(true);
    part->raiseFor = QStringLiteral("c.txt");
    EXPECT_THROW(ferloEvaluateWithObject(targeted(Compound::allSubfiles, {part}), box), platform::FerloException);
    ASSERT_TRUE(box->executionContext());
    EXPECT_TRUE(box->executionContext()->isSameObject(context));
    EXPECT_FALSE(context.contains(Keys::dateLastMatched));
    EXPECT_TRUE(context.value(Keys::isDirty).toBool()) << "the records made for the new sub-files are saved";
    EXPECT_EQ(context.value(Keys::maxSubdirLevel).toInteger(), 2) << "box/sub/c.txt";
    // The file goes on with the pass: the next condition sees its context.
    EXPECT_TRUE(ferloEvaluateWithObject(targeted(Compound::anySubfile, {RecordingPredicate::named("a.txt")}), box));
}

TEST_F(TargetTest, ThePlatformEvaluationHonoursTheTarget)
{
    const FileDataPtr box = item("box");
    const auto subfiles = targeted(Compound::anySubfile, {RecordingPredicate::named(QStringLiteral("d.txt"))});
    EXPECT_TRUE(subfiles->evaluateWithObject(Value(box)));
    EXPECT_FALSE(
        targeted(Compound::file, {RecordingPredicate::named(QStringLiteral("d.txt"))})->evaluateWithObject(Value(box)));
}

// ------------------------------------------------------------ coding and text

TEST_F(CompoundConditionTest, ArchivesRoundTripWithTheirTarget)
{
    const auto inner = Compound::make(CompoundPredicate::Or, Compound::allSiblings, {failNever(), matchAt7200()});
    const auto outer = CompoundPredicate::andPredicateWithSubpredicates(
        {inner, CompoundPredicate::notPredicateWithSubpredicate(failPolling())});
    for (const PredicatePtr& node : std::vector<PredicatePtr>{inner, outer}) {
        SCOPED_TRACE(node->predicateFormat().toStdString());
        platform::Error error;
        const QByteArray data = platform::KeyedArchiver::archivedData(Value(node), &error);
        ASSERT_FALSE(data.isEmpty()) << error.description.toStdString();
        const Value decoded = ferloUnarchiveConditions(data, &error);
        ASSERT_TRUE(decoded.as<platform::Predicate>()) << error.description.toStdString();
        EXPECT_TRUE(decoded.as<platform::Predicate>()->isEqual(*node));
        EXPECT_FALSE(decoded.as<platform::Predicate>()->isEvaluationAllowed())
            << "decoded conditions wait for their rule";
    }
    EXPECT_FALSE(inner->isEqual(*Compound::make(CompoundPredicate::Or, Compound::anySibling, inner->subpredicates())));
    EXPECT_FALSE(inner->isEqual(*CompoundPredicate::orPredicateWithSubpredicates(inner->subpredicates())));
}

// Rewrites the class names of a keyed archive's class entries.
QByteArray renamedClass(const QByteArray& data, const QString& from, const QStringList& to)
{
    const Value root = platform::PropertyList::read(data);
    for (const Value& object : root.toDictionary().value(QStringLiteral("$objects")).toArray()) {
        Dictionary entry = object.toDictionary();
        if (object.isDictionary() && entry.value(QStringLiteral("$classname")).toString() == from) {
            entry.setValue(QStringLiteral("$classname"), to.front());
            platform::Array chain;
            for (const QString& name : to)
                chain.append(name);
            entry.setValue(QStringLiteral("$classes"), chain);
        }
    }
    return platform::PropertyList::write(root, platform::PropertyListFormat::Binary);
}

TEST_F(CompoundConditionTest, AnArchiveWithoutATargetDecodesWithTargetZero)
{
    const auto plain = CompoundPredicate::orPredicateWithSubpredicates({failNever(), matchNever()});
    const QByteArray data
        = renamedClass(platform::KeyedArchiver::archivedData(Value(plain)), QStringLiteral("NSCompoundPredicate"),
                       {Compound::archivedClassName(), "NSCompoundPredicate", "NSPredicate", "NSObject"});
    platform::Error error;
    const auto decoded = ferloUnarchiveConditions(data, &error).as<Compound>();
    ASSERT_TRUE(decoded) << error.description.toStdString();
    EXPECT_EQ(decoded->predicateTarget(), Compound::file);
    EXPECT_EQ(decoded->compoundPredicateType(), CompoundPredicate::Or);
    EXPECT_EQ(decoded->subpredicates().size(), 2u);
}

TEST_F(CompoundConditionTest, TextIsThePlainCompoundsWhateverTheTarget)
{
    const auto size = conditions::compare("sizeObject", Cmp::GreaterThan, 5);
    struct Case {
        PredicatePtr node;
        const char* text;
    };
    const Case cases[] = {
        {Compound::make(CompoundPredicate::And, Compound::allSubfiles, {failNever(), size}),
         R"(name ==[cd] "nomatch" AND sizeObject >[cd] 5)"},
        {Compound::make(CompoundPredicate::Or, Compound::anySibling,
                        {CompoundPredicate::notPredicateWithSubpredicate(failNever()),
                         Compound::make(CompoundPredicate::And, Compound::parent, {size, matchAt7200()})}),
         R"((NOT name ==[cd] "nomatch") OR (sizeObject >[cd] 5 AND dateModified ferloIsInTheNext: 10800))"},
        {Compound::notPredicateWithSubpredicate(failPolling()), R"(NOT dateAccessed ferloIsInTheLast: 10)"},
        {Compound::andPredicateWithSubpredicates({}), "TRUEPREDICATE"},
        {Compound::orPredicateWithSubpredicates({}), "FALSEPREDICATE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->predicateFormat(), QString::fromUtf8(c.text));
}

} // namespace
