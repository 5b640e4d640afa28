// Rules files of older versions, made with our own archiver in the shapes
// those versions stored, read and brought up to the current version step by
// step: what each step changes, the backup taken before conversion and
// before an older file is written over, and what conversion leaves alone
// (current files, rules kept as stored, selectors outside the vocabulary).

#include "model/actions/AddKeywordsAction.h"
#include "model/actions/AddOpenMetaTagsAction.h"
#include "model/actions/AddTagsAction.h"
#include "model/actions/OpenAction.h"
#include "model/actions/PhotosAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RemoveTagsAction.h"
#include "model/actions/RenameAction.h"
#include "model/actions/iTunesAction.h"
#include "model/rules/ArchiveConversion.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/RulesFile.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"

#include "pemmet/MediaContainerSpecifier.h"

#include "platform/core/NotificationCenter.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "tests/model/rules/OlderArchive.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/pemmet/LogCapture.h"

#include <QDir>
#include <QFileInfo>

using Set = ComVantorel_FerloRuleSet;
using Conversion = ComVantorel_FerloArchiveConversion;
using Cmp = platform::ComparisonPredicate;
using Compound = platform::CompoundPredicate;
using Group = ComVantorel_FerloCompoundPredicate;
using platform::PredicatePtr;
using platform::Value;

namespace {

PredicatePtr compare(const char* keyPath, Cmp::OperatorType type, const Value& value, Cmp::Modifier modifier = Cmp::Direct)
{
    return Cmp::make(platform::Expression::expressionForKeyPath(QString::fromLatin1(keyPath)),
                     platform::Expression::expressionForConstantValue(value), modifier, type, 0);
}

PredicatePtr custom(const char* keyPath, const char* selector, const Value& value)
{
    return Cmp::makeWithCustomSelector(platform::Expression::expressionForKeyPath(QString::fromLatin1(keyPath)),
                                       platform::Expression::expressionForConstantValue(value),
                                       QString::fromLatin1(selector));
}

Value object(const std::shared_ptr<platform::Object>& object) { return Value(object); }

template <typename Kind>
std::shared_ptr<Kind> action(const Value& parameter, const platform::Dictionary& options = {})
{
    auto made = std::make_shared<Kind>();
    made->setParameter(parameter);
    for (const auto& [key, value] : options)
        made->options().setValue(key, value);
    return made;
}

ComVantorel_FerloRulePtr rule(const QString& name, const std::vector<PredicatePtr>& criteria,
                              const std::vector<ComVantorel_FerloActionPtr>& actions)
{
    auto made = ComVantorel_FerloRule::initWithName(name);
    platform::Array list;
    for (const PredicatePtr& condition : criteria)
        list.append(object(condition));
    made->setCriteria(list);
    platform::Array actionList;
    for (const auto& each : actions)
        actionList.append(object(each));
    made->setActions(actionList);
    return made;
}

std::shared_ptr<Cmp> comparisonIn(const PredicatePtr& node)
{
    if (auto comparison = std::dynamic_pointer_cast<Cmp>(node))
        return comparison;
    auto compound = std::dynamic_pointer_cast<Compound>(node);
    return compound && compound->subpredicates().size() == 1 ? comparisonIn(compound->subpredicates().front()) : nullptr;
}

bool allConditionsRun(const ComVantorel_FerloRule& rule)
{
    bool run = true;
    for (const PredicatePtr& condition : rule.criteriaList())
        condition->pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& node, bool*) {
            run = run && node.isEvaluationAllowed();
        });
    return run;
}

QStringList actionClasses(const ComVantorel_FerloRule& rule)
{
    QStringList names;
    for (const auto& each : rule.actionList())
        names << each->className();
    return names;
}

class ArchiveConversion : public RuleSetFixture {
protected:
    void SetUp() override
    {
        RuleSetFixture::SetUp();
        ferloRegisterActionClasses();
        Set::resetFoundKeywordActions();
        Set::resetFoundOpenMetaActions();
    }
    void TearDown() override
    {
        Set::setDoBackupsBeforeConversion(false);
        RuleSetFixture::TearDown();
    }

    static std::shared_ptr<Set> setOf(const std::vector<ComVantorel_FerloRulePtr>& rules)
    {
        auto set = std::make_shared<Set>();
        for (const auto& each : rules)
            set->rules().append(object(each));
        return set;
    }

    QString workFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    static std::shared_ptr<Set> read(const QString& path, bool* isDirty = nullptr)
    {
        platform::Error error;
        auto set = Set::readRuleSetFromFile(path, isDirty, &error);
        EXPECT_TRUE(set) << error.toString().toStdString();
        return set;
    }

    // A watched folder whose own rules file holds `bytes`, with a local database.
    ComVantorel_FerloFolder::Ptr folderWithFile(const QByteArray& bytes)
    {
        auto folder = watchedFolder(QStringLiteral("Inbox"));
        const QString path = Set::_ruleSetFilePathForFolder(*folder);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        EXPECT_TRUE(writeFile(path, bytes));
        return folder;
    }
};

// ------------------------------------------------------------ whole conversions

TEST_F(ArchiveConversion, AFileWithoutVersionOrHeaderRunsEveryStepFromTheFirst)
{
    auto old = rule(QStringLiteral("Old"),
                    {Compound::notPredicateWithSubpredicate(custom("dateCreated", "isInTheLast:", Value(3))),
                     compare("fileType", Cmp::EqualTo, Value(QStringLiteral("NSFileTypeDirectory"))),
                     compare("name", Cmp::Like, Value(QStringLiteral("*report*"))),
                     compare("size", Cmp::GreaterThan, Value(1000))},
                    {action<ComVantorel_FerloAddKeywordsAction>(Value(QStringLiteral("work"))),
                     action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))},
                                                            {{QStringLiteral("Replace Existing"), Value(true)}})});
    const QString path = workFile(QStringLiteral("old.ferlorules"), OlderArchive::archive(*setOf({old}), std::nullopt));

    bool isDirty = false;
    std::shared_ptr<Set> set;
    {
        PemmetLogCapture debugLog(true);
        set = read(path, &isDirty);
        // In debug mode the early steps say so, and so do their rewrites.
        EXPECT_TRUE(debugLog.text().contains(QStringLiteral("DEBUG: Version 0 file format. Converting.")));
        EXPECT_TRUE(debugLog.text().contains(QStringLiteral("DEBUG: Version 8 file format. Converting.")));
        EXPECT_FALSE(debugLog.text().contains(QStringLiteral("DEBUG: Version 7 file format. Converting.")));
        EXPECT_TRUE(debugLog.text().contains(QStringLiteral("DEBUG: Converted predicate: sizeObject")))
            << debugLog.text().toStdString();
    }
    ASSERT_TRUE(set);
    EXPECT_TRUE(isDirty);
    EXPECT_EQ(set->originalArchiveVersion(), 0u);
    EXPECT_EQ(set->archiveVersion(), 22);
    EXPECT_EQ(set->dirtyMask(), quint64(Set::allBits));

    const auto converted = set->ruleList().at(0);
    const auto criteria = converted->criteriaList();
    ASSERT_EQ(criteria.size(), 4u);
    // 0 -> 1: the old selector gets its present name, under its NOT still.
    EXPECT_EQ(std::dynamic_pointer_cast<Compound>(criteria[0])->compoundPredicateType(), Compound::Not);
    EXPECT_EQ(comparisonIn(criteria[0])->customSelector(), QStringLiteral("ferloIsInTheLast:"));
    // 1 -> 2 -> 5: a folder test becomes a type test.
    EXPECT_EQ(comparisonIn(criteria[1])->leftExpression()->keyPath(), QStringLiteral("typeObject"));
    EXPECT_EQ(comparisonIn(criteria[1])->customSelector(), QStringLiteral("isType:"));
    EXPECT_EQ(comparisonIn(criteria[1])->rightExpression()->constantValue().toString(), QStringLiteral("public.folder"));
    // 2 -> 3 -> 10 -> 16: a wildcarded LIKE becomes "contains" on the shown name.
    EXPECT_EQ(comparisonIn(criteria[2])->leftExpression()->keyPath(), QStringLiteral("displayName"));
    EXPECT_EQ(comparisonIn(criteria[2])->customSelector(), QStringLiteral("ferloContainsObjectThatContainsObject:"));
    EXPECT_EQ(comparisonIn(criteria[2])->rightExpression()->constantValue().toString(), QStringLiteral("report"));
    // 4 -> 5: sizes compare as size objects.
    EXPECT_EQ(comparisonIn(criteria[3])->leftExpression()->keyPath(), QStringLiteral("sizeObject"));
    EXPECT_EQ(comparisonIn(criteria[3])->predicateOperatorType(), Cmp::GreaterThan);
    // Every converted condition may run now.
    EXPECT_TRUE(allConditionsRun(*converted));

    // 7 -> 8 removes keyword actions (and says so); 10 -> 12 and 16 -> 17
    // turn a replacing tag action into "remove all tags, then add".
    EXPECT_TRUE(Set::foundKeywordActions());
    EXPECT_EQ(actionClasses(*converted), (QStringList{ComVantorel_FerloRemoveTagsAction::archivedClassName(),
                                                      ComVantorel_FerloAddTagsAction::archivedClassName()}));
    const auto actions = converted->actionList();
    EXPECT_TRUE(actions[0]->parameter().toArray().isEqual(platform::Array{Value()}));
    EXPECT_TRUE(actions[1]->options().isEmpty()) << actions[1]->options().count();
    EXPECT_TRUE(actions[1]->parameter().toArray().isEqual(platform::Array{Value(QStringLiteral("Red"))}));

    // What was converted is written as current and reads back unchanged.
    platform::Error error;
    const QString again = workFile(QStringLiteral("again.ferlorules"), ComVantorel_FerloRulesFile::fileData(*set, &error));
    const auto reread = read(again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->dirtyMask(), 0u);
    EXPECT_TRUE(reread->ruleList().at(0)->isEqual(*converted));
}

TEST_F(ArchiveConversion, AVersion11FileRunsTheSharedStepOfVersions10And11AndGoesOnFrom12)
{
    auto old = rule(QStringLiteral("Downloads"),
                    {compare("sources", Cmp::Like, Value(QStringLiteral("*example.com*"))),
                     compare("name", Cmp::Like, Value(QStringLiteral("invoice"))),
                     compare("dateCreated", Cmp::GreaterThan, Value(QStringLiteral("dateModified")))},
                    {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Web"))},
                                                            {{QStringLiteral("Throw Away Dupes"), Value(true)},
                                                             {QStringLiteral("Make Sticky"), Value(false)}})});
    const QString path = workFile(QStringLiteral("v11.ferlorules"), OlderArchive::file(*setOf({old}), 11));

    const auto set = read(path);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->originalArchiveVersion(), 11u);
    EXPECT_EQ(set->archiveVersion(), 22);
    const auto converted = set->ruleList().at(0);
    const auto criteria = converted->criteriaList();
    ASSERT_EQ(criteria.size(), 3u);
    // 12 -> 14: a wildcarded source is a "contains" test on each source.
    EXPECT_EQ(comparisonIn(criteria[0])->customSelector(), QStringLiteral("ferloContainsObjectThatContainsObject:"));
    EXPECT_EQ(comparisonIn(criteria[0])->rightExpression()->constantValue().toString(), QStringLiteral("example.com"));
    // 12 -> 14 and 15 -> 16: another LIKE is an equality, of any element; the
    // step from 9 did not run, so the key path is the one stored.
    EXPECT_EQ(comparisonIn(criteria[1])->leftExpression()->keyPath(), QStringLiteral("name"));
    EXPECT_EQ(comparisonIn(criteria[1])->predicateOperatorType(), Cmp::EqualTo);
    EXPECT_EQ(comparisonIn(criteria[1])->comparisonPredicateModifier(), Cmp::Any);
    // 14 -> 15: a date compared with a date attribute's name compares with that attribute.
    EXPECT_EQ(comparisonIn(criteria[2])->rightExpression()->expressionType(), platform::Expression::KeyPath);
    EXPECT_EQ(comparisonIn(criteria[2])->rightExpression()->keyPath(), QStringLiteral("dateModified"));
    // 10, 11 -> 12: option keys of the time.
    const platform::Dictionary options = converted->actionList().at(0)->options();
    EXPECT_EQ(options.value(QStringLiteral("throwAwayDupes")), Value(true));
    EXPECT_EQ(options.value(QStringLiteral("makeSticky")), Value(false));
    EXPECT_FALSE(options.contains(QStringLiteral("Throw Away Dupes")));
    EXPECT_FALSE(Set::foundKeywordActions());
}

TEST_F(ArchiveConversion, AVersion19FileRunsOnlyTheLastThreeSteps)
{
    const PredicatePtr ranking = custom("sizeObject", "ferloIsInTheTop:", Value(1));
    const PredicatePtr negatedGroup = Group::make(
        Compound::Not, Group::parent,
        {Compound::orPredicateWithSubpredicates({compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a"))),
                                                 compare("displayName", Cmp::EqualTo, Value(QStringLiteral("b")))})});
    auto old = rule(QStringLiteral("Largest"), {ranking, negatedGroup},
                    {action<ComVantorel_FerloAddOpenMetaTagsAction>(platform::Array{Value(QStringLiteral("x"))},
                                                                   {{QStringLiteral("Replace Existing"), Value(true)}})});
    const QString path = workFile(QStringLiteral("v19.ferlorules"), OlderArchive::file(*setOf({old}), 19));

    const auto set = read(path);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->originalArchiveVersion(), 19u);
    EXPECT_EQ(set->archiveVersion(), 22);
    EXPECT_EQ(set->dirtyMask(), quint64(Set::allBits));
    const auto converted = set->ruleList().at(0);
    const auto criteria = converted->criteriaList();
    ASSERT_EQ(criteria.size(), 2u);
    // 20 -> 21: in a rule of "all" conditions a ranking condition gets an AND group of its own.
    const auto own = std::dynamic_pointer_cast<Group>(criteria[0]);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->compoundPredicateType(), Compound::And);
    EXPECT_EQ(own->subpredicates().size(), 1u);
    EXPECT_EQ(comparisonIn(own->subpredicates().front())->customSelector(), QStringLiteral("ferloIsInTheTop:"));
    // 21 -> 22: the target of a negated group moves inside the negation.
    const auto negation = std::dynamic_pointer_cast<Compound>(criteria[1]);
    ASSERT_TRUE(negation);
    EXPECT_FALSE(std::dynamic_pointer_cast<Group>(criteria[1]));
    EXPECT_EQ(negation->compoundPredicateType(), Compound::Not);
    const auto inner = std::dynamic_pointer_cast<Group>(negation->subpredicates().front());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->compoundPredicateType(), Compound::Or);
    EXPECT_EQ(inner->predicateTarget(), quint64(Group::parent));
    EXPECT_EQ(inner->subpredicates().size(), 2u);
    // Steps before 19 did not run: the OpenMeta action and its old option key stay.
    EXPECT_FALSE(Set::foundOpenMetaActions());
    ASSERT_EQ(converted->actionList().size(), 1u);
    EXPECT_TRUE(converted->actionList().at(0)->options().contains(QStringLiteral("Replace Existing")));
}

TEST_F(ArchiveConversion, AVersion17FileGetsScriptObjectsTokensOfTodayAndMediaSpecifiers)
{
    auto counter = ComVantorel_FerloFilenameFormatToken::initWithName(QStringLiteral("counter"));
    counter->setIntegerDigits(3);
    auto tags = ComVantorel_FerloFilenameFormatToken::initWithName(QStringLiteral("tags"));
    tags->setListSelection(-2);
    const platform::Array pattern{object(tags), Value(QStringLiteral(" ")), object(counter)};
    auto old = rule(QStringLiteral("Media"),
                    {custom("displayName", "passesAppleScript:", Value(QByteArray("compiled script"))),
                     custom("displayName", "passesAppleScript:", Value(QStringLiteral("no script")))},
                    {action<ComVantorel_FerloRenameAction>(pattern),
                     action<ComVantorel_FerloiTunesAction>(Value(QStringLiteral("Road Trip"))),
                     action<ComVantorel_FerloiTunesAction>(Value(QStringLiteral("Library"))),
                     action<ComVantorel_FerloPhotosAction>(Value(QStringLiteral("album-7"))),
                     action<ComVantorel_FerloAddOpenMetaTagsAction>(platform::Array{Value(QStringLiteral("x"))}),
                     action<ComVantorel_FerloOpenAction>(Value(), {{QStringLiteral("BringFront"), Value(true)}})});
    PemmetLogCapture log;
    const auto set = read(workFile(QStringLiteral("v17.ferlorules"), OlderArchive::file(*setOf({old}), 17)));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->archiveVersion(), 22);
    const auto converted = set->ruleList().at(0);

    // 17 -> 18: stored script data becomes a script object; a value of no
    // known kind is logged and kept.
    const auto criteria = converted->criteriaList();
    EXPECT_TRUE(comparisonIn(criteria[0])->rightExpression()->constantValue().as<ComVantorel_FerloOSAScript>());
    EXPECT_EQ(comparisonIn(criteria[1])->rightExpression()->constantValue().toString(), QStringLiteral("no script"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error converting unknown condition AppleScript storage type")));

    // 18 -> 19: the counter is a counter token with what the old one showed;
    // -2 means the whole list now by its own number.
    const auto actions = converted->actionList();
    ASSERT_EQ(actions.size(), 5u);
    const platform::Array renamed = actions[0]->parameter().toArray();
    ASSERT_EQ(renamed.count(), 3);
    EXPECT_EQ(renamed.at(0).as<ComVantorel_FerloFormatToken>()->listSelection(), ComVantorel_FerloFormatToken::wholeList);
    const auto newCounter = renamed.at(2).as<ComVantorel_FerloCounterFormatToken>();
    ASSERT_TRUE(newCounter);
    EXPECT_EQ(newCounter->integerDigits(), 3u);
    EXPECT_FALSE(newCounter->ownDisplayValue().isEmpty());
    // Playlists and albums are specifiers; the OpenMeta action goes (and says
    // so); "BringFront" is spelled as today.
    const auto playlist = actions[1]->parameter().as<ComVantorel_PemmetMediaContainerSpecifier>();
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->name(), QStringLiteral("Road Trip"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not find iTunes playlist Road Trip during rule conversion.")));
    EXPECT_EQ(actions[2]->parameter().as<ComVantorel_PemmetMediaContainerSpecifier>()->name(), QStringLiteral("Library"));
    EXPECT_EQ(actions[3]->parameter().as<ComVantorel_PemmetMediaContainerSpecifier>()->identifier(), QStringLiteral("album-7"));
    EXPECT_TRUE(Set::foundOpenMetaActions());
    EXPECT_EQ(actions[4]->options().value(QStringLiteral("bringFront")), Value(true));
    EXPECT_FALSE(actions[4]->options().contains(QStringLiteral("BringFront")));
}

TEST_F(ArchiveConversion, AVersion22FileIsNeitherConvertedNorMarkedDirty)
{
    Set::setDoBackupsBeforeConversion(true);
    auto current = rule(QStringLiteral("Now"), {compare("displayName", Cmp::Like, Value(QStringLiteral("*a*")))},
                        {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))},
                                                                {{QStringLiteral("Replace Existing"), Value(true)}})});
    platform::Error error;
    const QByteArray bytes = ComVantorel_FerloRulesFile::fileData(*setOf({current}), &error);
    const auto set = read(workFile(QStringLiteral("now.ferlorules"), bytes));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->dirtyMask(), 0u);
    EXPECT_EQ(set->originalArchiveVersion(), 22u);
    EXPECT_TRUE(set->ruleList().at(0)->isEqual(*current));

    // Loaded for a folder with its database: nothing but the file's own bits, no backup.
    const auto folder = folderWithFile(bytes);
    const auto loaded = Set::readRuleSetForFolder(folder, &error);
    ASSERT_TRUE(loaded) << error.toString().toStdString();
    EXPECT_EQ(loaded->dirtyMask() & ~quint64(Set::sharedFileBit), 0u);
    EXPECT_FALSE(QFileInfo::exists(Conversion::backupFolderForVersion(22)));
}

// ------------------------------------------------------------ backups

TEST_F(ArchiveConversion, BackupsKeepTheFirstCopyOfAConvertedFile)
{
    auto old = rule(QStringLiteral("Old"), {compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a")))},
                    {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    const QByteArray bytes = OlderArchive::file(*setOf({old}), 21);
    const auto folder = folderWithFile(bytes);
    const QString rulesPath = Set::_ruleSetFilePathForFolder(*folder);
    const QString backup = Conversion::backupFolderForVersion(21) + QLatin1Char('/') + QFileInfo(rulesPath).fileName();

    // Without backups (the worker), reading converts in memory and writes nothing.
    platform::Error error;
    auto loaded = Set::readRuleSetForFolder(folder, &error);
    ASSERT_TRUE(loaded) << error.toString().toStdString();
    EXPECT_EQ(loaded->archiveVersion(), 22);
    EXPECT_EQ(loaded->dirtyMask(), quint64(Set::allBits));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_EQ(readAll(rulesPath), bytes);

    Set::setDoBackupsBeforeConversion(true);
    PemmetLogCapture log;
    ASSERT_TRUE(Set::readRuleSetForFolder(folder, &error));
    EXPECT_EQ(readAll(backup), bytes);
    EXPECT_FALSE(log.text().contains(QStringLiteral("Error backing up")));

    // A second load finds the copy there: it is kept, and the clash is logged.
    ASSERT_TRUE(Set::readRuleSetForFolder(folder, &error));
    EXPECT_EQ(readAll(backup), bytes);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error backing up rules file %1").arg(QFileInfo(rulesPath).fileName())))
        << log.text().toStdString();
}

TEST_F(ArchiveConversion, AnOlderFileIsCopiedAsideBeforeAFlushWritesOverIt)
{
    // Backups are off (the set is loaded after start-up): the flush keeps a copy anyway.
    auto old = rule(QStringLiteral("Old"), {compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a")))},
                    {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    const QByteArray bytes = OlderArchive::file(*setOf({old}), 19);
    const auto folder = folderWithFile(bytes);
    const QString rulesPath = Set::_ruleSetFilePathForFolder(*folder);
    const QString backup = Conversion::backupFolderForVersion(19) + QLatin1Char('/') + QFileInfo(rulesPath).fileName();

    const auto set = Set::ruleSetForFolder(folder);
    ASSERT_FALSE(set->readError());
    platform::Error error;
    ASSERT_TRUE(set->flushWithError(&error)) << error.toString().toStdString();
    EXPECT_EQ(readAll(backup), bytes);
    EXPECT_TRUE(readAll(rulesPath).startsWith(QByteArray("FRLR\x00\x00\x00\x16", 8)));

    // Once current, later flushes have nothing older to keep.
    set->dirty();
    ASSERT_TRUE(set->flushWithError(&error));
    EXPECT_EQ(readAll(backup), bytes);
    EXPECT_FALSE(QFileInfo::exists(Conversion::backupFolderForVersion(22)));

    // When no copy can be made, the older file is not written over.
    ASSERT_TRUE(writeFile(rulesPath, bytes));
    QDir(Conversion::backupFolderForVersion(19)).removeRecursively();
    ASSERT_TRUE(writeFile(Conversion::backupFolderForVersion(19), QByteArray("in the way")));
    set->dirty();
    EXPECT_FALSE(set->flushWithError(&error));
    EXPECT_EQ(readAll(rulesPath), bytes);
    EXPECT_NE(set->dirtyMask(), 0u);
}

// ------------------------------------------------------------ what conversion leaves alone

TEST_F(ArchiveConversion, VersionsItDoesNotKnowAreRefusedRatherThanStampedCurrent)
{
    auto any = rule(QStringLiteral("Any"), {compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a")))},
                    {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    for (const qint64 version : {qint64(30), qint64(-1)}) {
        SCOPED_TRACE(version);
        const QString path = workFile(QStringLiteral("odd.ferlorules"), OlderArchive::archive(*setOf({any}), version));
        platform::Error error;
        EXPECT_FALSE(Set::readRuleSetFromFile(path, nullptr, &error));
        EXPECT_EQ(error.code, ComVantorel_FerloRulesFile::undecodableError);
    }
}

TEST_F(ArchiveConversion, RulesKeptAsStoredSelectorsOutsideTheVocabularyAndIdentifiersSurvive)
{
    auto outside = rule(QStringLiteral("Outside"), {custom("keywords", "formatDisk:", Value(QStringLiteral("x")))},
                        {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    auto kept = rule(QStringLiteral("Kept"), {compare("name", Cmp::Like, Value(QStringLiteral("*x*")))},
                     {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    const auto set = setOf({outside, kept});
    // The second rule stores a combination this version does not know.
    ArchiveEditing editing(OlderArchive::archive(*set, 6));
    const QList<std::uint64_t> rules = editing.entriesOfClass(ComVantorel_FerloRule::archivedClassName());
    ASSERT_EQ(rules.size(), 2);
    editing.entry(rules[1]).setValue(QStringLiteral("predicateType"), Value(9));

    PemmetLogCapture log;
    const auto converted = read(workFile(QStringLiteral("v6.ferlorules"), editing.bytes()));
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->ruleList().size(), 2u);
    // 6 -> 7 copies the rules but keeps who they are (their switches and records).
    EXPECT_EQ(converted->ruleList()[0]->identifierString(), outside->identifierString());
    // 7 -> 8 moves the attribute, but a selector outside the vocabulary never comes to run.
    EXPECT_FALSE(allConditionsRun(*converted->ruleList()[0]));
    EXPECT_FALSE(converted->ruleList()[0]->isValid());
    // The rule kept as stored stays exactly as stored.
    EXPECT_TRUE(converted->ruleList()[1]->isKeptAsStored());
    EXPECT_EQ(converted->ruleList()[1]->identifierString(), kept->identifierString());
    const auto reread = read(workFile(QStringLiteral("v22.ferlorules"),
                                       ComVantorel_FerloRulesFile::fileData(*converted, nullptr)));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->ruleList()[1]->isKeptAsStored());
}

TEST_F(ArchiveConversion, ARankingConditionTooDeepToConvertIsKeptAndReportedWithoutADialog)
{
    const PredicatePtr deep = Group::andPredicateWithSubpredicates({Group::andPredicateWithSubpredicates(
        {Group::andPredicateWithSubpredicates({custom("sizeObject", "ferloIsInTheTop:", Value(1)),
                                               compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a")))})})});
    auto old = rule(QStringLiteral("Deep"), {deep},
                    {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})});
    int warnings = 0;
    const auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        Conversion::conversionWarningNotification, nullptr, [&](const platform::Notification&) { ++warnings; });
    const auto set = read(workFile(QStringLiteral("v20.ferlorules"), OlderArchive::file(*setOf({old}), 20)));
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    ASSERT_TRUE(set);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(set->archiveVersion(), 22);
    // The ranking condition itself is where it was, not wrapped.
    const auto outer = std::dynamic_pointer_cast<Group>(set->ruleList().at(0)->criteriaList().at(0));
    ASSERT_TRUE(outer);
    const auto middle = std::dynamic_pointer_cast<Group>(outer->subpredicates().at(0));
    ASSERT_TRUE(middle);
    const auto innermost = std::dynamic_pointer_cast<Group>(middle->subpredicates().at(0));
    ASSERT_TRUE(innermost);
    EXPECT_TRUE(std::dynamic_pointer_cast<Cmp>(innermost->subpredicates().at(0)));
}

// ------------------------------------------------------------ SI units

TEST_F(ArchiveConversion, SizesMoveToSIUnitsOnceEvenInRulesSharedByTwoFolders)
{
    constexpr qint64 tebibyte = qint64(1) << 40;
    const auto home = watchedFolder(QStringLiteral("Home"));
    auto set = Set::generateNewRuleSetForFolder(home);
    set->rules().append(object(rule(
        QStringLiteral("Huge"),
        {compare("sizeObject", Cmp::GreaterThan, Value(tebibyte)),
         Compound::notPredicateWithSubpredicate(compare("sizeObject", Cmp::LessThan, Value(qint64(5) << 20))),
         compare("displayName", Cmp::EqualTo, Value(QStringLiteral("a")))},
        {action<ComVantorel_FerloAddTagsAction>(platform::Array{Value(QStringLiteral("Red"))})})));
    platform::Error error;
    const QString shared = work + QStringLiteral("/Sync/Shared.ferlorules");
    ASSERT_TRUE(set->syncToFile(shared, &error)) << error.toString().toStdString();
    const auto office = watchedFolder(QStringLiteral("Office"));
    ASSERT_TRUE(Set::syncRuleSetForFolder(office, shared, &error)) << error.toString().toStdString();
    const auto homeSet = Set::ruleSetForFolder(home);
    const auto officeSet = Set::ruleSetForFolder(office);
    ASSERT_TRUE(homeSet->rules().isSameObject(officeSet->rules()));
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_TRUE(Set::usesSizeInAnySet());

    Set::convertAllRulesetsToSIDataCapacityUnits();
    const auto criteria = homeSet->ruleList().at(0)->criteriaList();
    EXPECT_EQ(comparisonIn(criteria[0])->rightExpression()->constantValue(), Value(qint64(1000000000000)));
    EXPECT_EQ(comparisonIn(criteria[0])->predicateOperatorType(), Cmp::GreaterThan);
    // A negated size stays negated.
    EXPECT_EQ(std::dynamic_pointer_cast<Compound>(criteria[1])->compoundPredicateType(), Compound::Not);
    EXPECT_EQ(comparisonIn(criteria[1])->rightExpression()->constantValue(), Value(qint64(5000000)));
    EXPECT_EQ(homeSet->dirtyMask(), quint64(Set::allBits));
    EXPECT_EQ(officeSet->dirtyMask(), quint64(Set::allBits));
}

} // namespace
