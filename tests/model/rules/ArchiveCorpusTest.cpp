// Rules archives as hostile input: a corpus of archive files (well-formed
// sets, strong cycles between conditions, stored values out of range, cut
// and damaged bytes) is decoded as rules files are, each file as it stands
// and in many rewired and mutated forms. Every decode ends in a set that can
// be hashed, compared, described, copied and written again, or in a clean
// error: never a crash, an endless walk or a leak (the suite runs under ASan).
//
// The corpus lives in tests/model/rules/archive-corpus. Running this test
// program with FERLO_WRITE_ARCHIVE_CORPUS=1 writes its seed files afresh.

#include "tests/model/rules/ArchiveEditing.h"

#include "model/files/FileData.h"
#include "model/rules/RulesFile.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/TimeRecurrence.h"

#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/pemmet/LogCapture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <limits>
#include <random>

using File = ComVantorel_FerloRulesFile;
using platform::Value;

namespace {

const QString corpusDir = QStringLiteral(FERLO_ARCHIVE_CORPUS_DIR);
const QString compoundClass = ComVantorel_FerloCompoundPredicate::archivedClassName();
const QString subpredicatesKey = QStringLiteral("subpredicates");

// Four rules as the pane makes them: a grouped condition tested on
// siblings, a recurring time, "none of" over two conditions, and a custom
// token captured from the name.
ComVantorel_FerloRuleSetPtr sampleSet()
{
    using namespace ruletest;
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();

    auto grouped = stampRule(QStringLiteral("Grouped"), QStringLiteral("a.txt"), {QStringLiteral("x"), QStringLiteral("y")});
    const auto inner = ComVantorel_FerloCompoundPredicate::andPredicateWithSubpredicates(
        {leaf("displayName", equalTo(), Value(QStringLiteral("b.txt"))),
         leaf("displayName", equalTo(), Value(QStringLiteral("c.txt")))});
    const auto outer = ComVantorel_FerloCompoundPredicate::make(
        platform::CompoundPredicate::Or, ComVantorel_FerloCompoundPredicate::anySibling,
        {leaf("displayName", equalTo(), Value(QStringLiteral("a.txt"))), inner});
    grouped->setCriteria(platform::Array{Value(outer)});
    grouped->setNote(QStringLiteral("nested groups"));
    set->rules().append(Value(grouped));

    auto timed = stampRule(QStringLiteral("Timed"), QStringLiteral("t.txt"));
    auto recurrence = ComVantorel_FerloTimeRecurrence::timeRecurrence();
    recurrence->setHour(8);
    recurrence->setMinute(30);
    timed->setCriteria(platform::Array{Value(leaf("currentDateProxy", custom("matchesRecurrence:"), Value(recurrence)))});
    set->rules().append(Value(timed));

    auto none = stampRule(QStringLiteral("None"), QStringLiteral("n.txt"));
    none->setPredicateType(platform::CompoundPredicate::Not);
    none->setCriteria(platform::Array{Value(leaf("displayName", equalTo(), Value(QStringLiteral("n.txt")))),
                                      Value(leaf("displayName", equalTo(), Value(QStringLiteral("m.txt"))))});
    set->rules().append(Value(none));

    // A custom token captured from the name: the pattern's token points
    // (weakly) to the rule's own canonical token.
    auto captured = stampRule(QStringLiteral("Captured"), QStringLiteral("IMG_1.jpg"));
    const auto year = ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("Year"), 1);
    const auto pattern = ComVantorel_FerloPattern::patternWithArray(platform::Array{Value(QStringLiteral("IMG_")), Value(year)});
    captured->setCriteria(platform::Array{Value(leaf("displayName", custom("ferloMatchesPattern:"), Value(pattern)))});
    captured->fixCustomMatchTokens();
    set->rules().append(Value(captured));
    set->setLastModificationTime(platform::Date(700000000.0));
    return set;
}

QByteArray sampleArchive() { return platform::KeyedArchiver::archivedData(Value(sampleSet())); }

// One rule whose condition is groups inside groups, nearly as deep as an
// archive may nest: walks of it must not run out of stack.
QByteArray nestedGroupsArchive()
{
    platform::PredicatePtr condition = ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("d.txt")));
    for (int level = 0; level < 240; ++level)
        condition = ComVantorel_FerloCompoundPredicate::orPredicateWithSubpredicates({condition});
    auto rule = ruletest::stampRule(QStringLiteral("Deep"), QStringLiteral("d.txt"));
    rule->setCriteria(platform::Array{Value(condition)});
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    set->rules().append(Value(rule));
    platform::Error error;
    const QByteArray archive = platform::KeyedArchiver::archivedData(Value(set), &error);
    EXPECT_FALSE(archive.isEmpty()) << error.toString().toStdString();
    return archive;
}

// Each way a rule can hold a stored value this version does not know: the
// entry to change, the key and the value, and the rule that holds it.
struct UnknownValue {
    const char* what;
    QString className;
    int index; // among the entries of that class
    QString key;
    qint64 value;
    QString ruleName;
};

const UnknownValue unknownValues[] = {
    {"the rule's type", ComVantorel_FerloRule::archivedClassName(), 0, QStringLiteral("predicateType"), 9,
     QStringLiteral("Grouped")},
    {"the rule's target", ComVantorel_FerloRule::archivedClassName(), 2, QStringLiteral("predicateTarget"), 77,
     QStringLiteral("None")},
    {"a group's target", compoundClass, 0, ComVantorel_FerloCompoundPredicate::predicateTargetKey, 42,
     QStringLiteral("Grouped")},
    {"a group's type", compoundClass, 1, QStringLiteral("compoundType"), 7, QStringLiteral("Grouped")},
    {"a comparison's operator", QStringLiteral("NSComparisonPredicate"), 2, QStringLiteral("operatorType"), 66,
     QStringLiteral("Grouped")},
    {"a time of day", ComVantorel_FerloTimeRecurrence::archivedClassName(), 0, QStringLiteral("hour"), 25,
     QStringLiteral("Timed")},
};

// The sample archive with one stored value changed.
QByteArray withUnknownValue(const UnknownValue& change)
{
    ArchiveEditing edit(sampleArchive());
    const std::uint64_t entry = edit.entriesOfClass(change.className).value(change.index);
    const Value stored = edit.entry(entry).value(change.key);
    if (stored.isUid()) // a number stored as an object of its own
        edit.setEntry(stored.toUid().index, change.value);
    else
        edit.entry(entry).setValue(change.key, change.value);
    return edit.bytes();
}

// The seed files, by name.
QList<std::pair<QString, QByteArray>> seeds()
{
    const QByteArray archive = sampleArchive();
    platform::Error error;
    QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("sample-set.archive"), archive},
        {QStringLiteral("sample-set.ferlorules"), File::fileData(*sampleSet(), &error)},
        {QStringLiteral("cut-in-half.archive"), archive.left(archive.size() / 2)},
        {QStringLiteral("nested-groups.archive"), nestedGroupsArchive()},
    };

    QByteArray flipped = archive;
    for (qsizetype at = 40; at < flipped.size(); at += flipped.size() / 7)
        flipped[at] = char(flipped[at] ^ 0x5a);
    files.append({QStringLiteral("bytes-flipped.archive"), flipped});

    {
        ArchiveEditing edit(archive);
        const std::uint64_t outer = edit.entriesOfClass(compoundClass).value(0);
        edit.setElements(edit.referenceOf(outer, subpredicatesKey), {outer});
        files.append({QStringLiteral("compound-holds-itself.archive"), edit.bytes()});
    }
    {
        ArchiveEditing edit(archive);
        const QList<std::uint64_t> compounds = edit.entriesOfClass(compoundClass);
        edit.setElements(edit.referenceOf(compounds.value(1), subpredicatesKey), {compounds.value(0)});
        files.append({QStringLiteral("compounds-hold-each-other.archive"), edit.bytes()});
    }
    {
        // Weak references back: the pattern's token and the rule's own one
        // as each other's source, and the pattern's token as its own.
        ArchiveEditing edit(archive);
        const auto tokens = edit.entriesOfClass(ComVantorel_FerloMatchToken::archivedClassName());
        edit.entry(tokens.value(1)).setValue(QStringLiteral("sourceToken"), platform::Uid{tokens.value(0)});
        files.append({QStringLiteral("tokens-are-each-others-source.archive"), edit.bytes()});
        edit.entry(tokens.value(0)).setValue(QStringLiteral("sourceToken"), platform::Uid{tokens.value(0)});
        files.append({QStringLiteral("token-is-its-own-source.archive"), edit.bytes()});
    }
    for (const UnknownValue& change : unknownValues)
        files.append({QStringLiteral("unknown-value-%1-%2.archive").arg(change.key).arg(change.value),
                      withUnknownValue(change)});
    return files;
}

void writeSeeds()
{
    QDir().mkpath(corpusDir);
    for (const auto& [name, bytes] : seeds()) {
        QFile file(corpusDir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
}

// What walks and copies a decoded set: none of it may crash or run away.
void exercise(const ComVantorel_FerloRuleSet& set)
{
    for (const ComVantorel_FerloRulePtr& rule : set.ruleList()) {
        (void)rule->hash();
        (void)rule->description();
        (void)rule->isValid();
        (void)Value(rule->criteria()).description();
        (void)Value(rule->criteria()).hash();
        const platform::ObjectPtr copy = rule->copy();
        (void)copy->isEqual(*rule);
        (void)Value(rule->criteria()).deepCopy();
        try {
            (void)rule->ruleSignature();
            (void)rule->searchText();
        } catch (const platform::FerloException&) {
            // A condition that cannot describe itself fails cleanly.
        }
    }
    platform::Error error;
    const QByteArray again = File::fileData(set, &error);
    if (!again.isEmpty()) {
        EXPECT_TRUE(File::decode(again, QStringLiteral("again"), nullptr, &error)) << error.toString().toStdString();
    }
}

// Decodes `bytes` as a rules file; a set or a clean error, nothing else.
void decodeCleanly(const QByteArray& bytes, const std::string& what)
{
    platform::Error error;
    const auto set = File::decode(bytes, QStringLiteral("corpus"), nullptr, &error);
    if (set)
        exercise(*set);
    else
        EXPECT_TRUE(error.isSet() && !error.description.isEmpty()) << what;
}

// One random edit of the object table: a reference pointed elsewhere (often
// back up the graph), an element added to a collection, or a stored number
// replaced by one out of every range.
void mutate(ArchiveEditing& edit, std::mt19937& random)
{
    const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(std::max<qsizetype>(n, 1))); };
    platform::Dictionary entry = edit.entry(std::uint64_t(pick(edit.count())));
    const std::vector<QString> keys = entry.keys();
    if (keys.empty())
        return;
    const QString key = keys[std::size_t(pick(qsizetype(keys.size())))];
    const Value value = entry.value(key);
    const qint64 numbers[] = {-1, 0, 1, 2, 6, 25, 99, std::numeric_limits<qint64>::max(), qint64(random())};
    const platform::Uid anywhere{std::uint64_t(pick(edit.count()))};
    if (value.isUid() && key != QStringLiteral("$class"))
        entry.setValue(key, anywhere);
    else if (value.isArray() && key != QStringLiteral("$classes")) {
        platform::Array elements = value.toArray().copy();
        elements.append(anywhere);
        entry.setValue(key, elements);
    } else if (value.isNumber())
        entry.setValue(key, numbers[pick(std::size(numbers))]);
}

class ArchiveCorpus : public RuleSetFixture {
protected:
    void SetUp() override
    {
        RuleSetFixture::SetUp();
        if (qEnvironmentVariableIsSet("FERLO_WRITE_ARCHIVE_CORPUS"))
            writeSeeds();
    }

    static QList<std::pair<QString, QByteArray>> corpus()
    {
        QList<std::pair<QString, QByteArray>> files;
        for (const QFileInfo& info : QDir(corpusDir).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            files.append({info.fileName(), file.readAll()});
        }
        return files;
    }

private:
    PemmetLogCapture log_; // every refused file is logged; the lines are not the point here
};

TEST_F(ArchiveCorpus, LoopsOfStrongReferencesOrOfSourceTokensKeepTheirRuleAsStoredWithAClearReason)
{
    const struct {
        const char* file;
        const char* reason;
        std::size_t rule; // the one that holds the loop
    } cases[] = {
        {"compound-holds-itself.archive", "cycle", 0},
        {"compounds-hold-each-other.archive", "cycle", 0},
        // Weak references, so these decode as a graph; but a token asks its
        // source everything, so a loop of sources is refused as clearly.
        {"tokens-are-each-others-source.archive", "lead back", 3},
        {"token-is-its-own-source.archive", "lead back", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(corpusDir + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        platform::Error error;
        const auto set = File::decode(file.readAll(), file.fileName(), nullptr, &error);
        ASSERT_TRUE(set) << error.toString().toStdString();
        ASSERT_EQ(set->ruleList().size(), 4u);
        for (std::size_t i = 0; i < set->ruleList().size(); ++i) {
            const auto rule = set->ruleList()[i];
            EXPECT_EQ(rule->isKeptAsStored(), i == c.rule) << rule->name().toStdString();
            EXPECT_EQ(rule->isValid(), i != c.rule) << rule->name().toStdString();
        }
        EXPECT_TRUE(set->ruleList()[c.rule]->invalidReason().contains(QLatin1String(c.reason)))
            << set->ruleList()[c.rule]->invalidReason().toStdString();
        exercise(*set);
    }
}

TEST_F(ArchiveCorpus, EveryFileDecodesToASetOrACleanError)
{
    const auto files = corpus();
    ASSERT_GE(files.size(), seeds().size()) << "the corpus holds every seed";
    for (const auto& [name, bytes] : files)
        decodeCleanly(bytes, name.toStdString());

    platform::Error error;
    const auto sample = File::decode(sampleArchive(), QStringLiteral("sample"), nullptr, &error);
    ASSERT_TRUE(sample) << error.toString().toStdString();
    EXPECT_EQ(sample->ruleList().size(), 4u);
    EXPECT_EQ(sample->ruleList()[3]->customAttributes().size(), 1);
    const auto deep = File::decode(nestedGroupsArchive(), QStringLiteral("deep"), nullptr, &error);
    ASSERT_TRUE(deep) << error.toString().toStdString();
    exercise(*deep);
}

TEST_F(ArchiveCorpus, CutRewiredAndMutatedFilesDecodeToASetOrACleanError)
{
    std::mt19937 random(20261212);
    for (const auto& [name, bytes] : corpus()) {
        SCOPED_TRACE(name.toStdString());
        for (qsizetype cut = 1; cut < bytes.size(); cut += std::max<qsizetype>(1, bytes.size() / 16))
            decodeCleanly(bytes.left(cut), "cut");
        if (!ArchiveEditing(bytes).isValid())
            continue;
        // Large files cost much more per decode under the sanitizers.
        const int rounds = bytes.size() > 8192 ? 6 : 30;
        for (int round = 0; round < rounds; ++round) {
            ArchiveEditing edit(bytes);
            for (int edits = 1 + int(random() % 3); edits > 0; --edits)
                mutate(edit, random);
            decodeCleanly(edit.bytes(), "mutation round " + std::to_string(round));
        }
    }
}

using UnknownStoredValues = ArchiveCorpus;

TEST_F(UnknownStoredValues, TheRuleIsKeptAsStoredAndTheFoldersOtherRulesStillRun)
{
    const auto original = sampleSet();
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(work);
    for (const UnknownValue& change : unknownValues) {
        SCOPED_TRACE(change.what);
        const QByteArray bytes = withUnknownValue(change);
        platform::Error error;
        const auto set = File::decode(bytes, QStringLiteral("changed"), nullptr, &error);
        ASSERT_TRUE(set) << error.toString().toStdString();
        ASSERT_EQ(set->ruleList().size(), original->ruleList().size());
        for (std::size_t i = 0; i < set->ruleList().size(); ++i) {
            const auto rule = set->ruleList()[i];
            const auto before = original->ruleList()[i];
            EXPECT_EQ(rule->name(), before->name());
            if (rule->name() != change.ruleName) {
                EXPECT_FALSE(rule->isKeptAsStored());
                EXPECT_EQ(rule->ruleSignature(), before->ruleSignature()) << "the other rules are read whole";
                EXPECT_TRUE(rule->isValid());
                continue;
            }
            EXPECT_TRUE(rule->isKeptAsStored());
            EXPECT_FALSE(rule->isValid());
            EXPECT_TRUE(rule->invalidReason().contains(QString::number(change.value)))
                << rule->invalidReason().toStdString();
            EXPECT_EQ(rule->note(), before->note());
            EXPECT_FALSE(rule->matchesObject(file)) << "a kept rule never runs";
            EXPECT_FALSE(rule->isEqual(*before));
            // Copies stay kept, with an identifier of their own.
            const auto copy = std::static_pointer_cast<ComVantorel_FerloRule>(rule->copy());
            EXPECT_TRUE(copy->isKeptAsStored());
            EXPECT_NE(copy->identifierString(), rule->identifierString());
        }

        // Written back, every rule is stored exactly as it was read.
        const QByteArray written = File::archiveData(*set, &error);
        ASSERT_FALSE(written.isEmpty()) << error.toString().toStdString();
        const ArchiveEditing read(bytes);
        const ArchiveEditing rewritten(written);
        const auto readRules = read.entriesOfClass(ComVantorel_FerloRule::archivedClassName());
        const auto rewrittenRules = rewritten.entriesOfClass(ComVantorel_FerloRule::archivedClassName());
        ASSERT_EQ(readRules.size(), rewrittenRules.size());
        for (qsizetype i = 0; i < readRules.size(); ++i)
            EXPECT_TRUE(read.storedTree(readRules[i]).isEqual(rewritten.storedTree(rewrittenRules[i])))
                << read.storedTree(readRules[i]).description().toStdString() << "\n"
                << rewritten.storedTree(rewrittenRules[i]).description().toStdString();
        const auto again = File::decode(written, QStringLiteral("again"), nullptr, &error);
        ASSERT_TRUE(again) << error.toString().toStdString();
        EXPECT_EQ(again->ruleList().size(), original->ruleList().size());
    }
}

// The scalar fields of format tokens, which some archivers store as number
// objects of their own rather than inline.
const QStringList tokenScalarKeys{QStringLiteral("alternateFormatIndex"), QStringLiteral("case"),
                                  QStringLiteral("listSelection"), QStringLiteral("integerDigits")};

// The archive with every inline token scalar moved into a number object.
QByteArray withScalarsAsNumberObjects(const QByteArray& archive, int* moved)
{
    ArchiveEditing edit(archive);
    *moved = 0;
    for (qsizetype uid = 0; uid < edit.count(); ++uid) {
        platform::Dictionary entry = edit.entry(std::uint64_t(uid));
        for (const QString& key : tokenScalarKeys) {
            const Value inline_ = entry.value(key);
            if (!inline_.isNumber())
                continue;
            entry.setValue(key, platform::Uid{edit.append(inline_)});
            ++*moved;
        }
    }
    return edit.bytes();
}

std::shared_ptr<ComVantorel_FerloFormatToken> capturedToken(const ComVantorel_FerloRuleSet& set)
{
    const auto tokens = set.ruleList().at(3)->customAttributes();
    return tokens.isEmpty() ? nullptr : std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(tokens.first());
}

TEST_F(ArchiveCorpus, TokenScalarsStoredAsNumberObjectsReadAsTheirNumbersAndTheRulesRun)
{
    const auto original = sampleSet();
    const auto token = capturedToken(*original);
    ASSERT_TRUE(token);
    token->setAlternateFormatIndex(2);
    token->setStringCase(3);
    token->setListSelection(-2);
    token->setIntegerDigits(4);
    int moved = 0;
    const QByteArray bytes = withScalarsAsNumberObjects(platform::KeyedArchiver::archivedData(Value(original)), &moved);
    ASSERT_GE(moved, 8) << "both tokens of the captured rule hold every scalar";

    platform::Error error;
    const auto set = File::decode(bytes, QStringLiteral("numbers"), nullptr, &error);
    ASSERT_TRUE(set) << error.toString().toStdString();
    const auto check = [&](const ComVantorel_FerloRuleSet& decoded) {
        ASSERT_EQ(decoded.ruleList().size(), original->ruleList().size());
        for (std::size_t i = 0; i < decoded.ruleList().size(); ++i) {
            EXPECT_FALSE(decoded.ruleList()[i]->isKeptAsStored()) << decoded.ruleList()[i]->invalidReason().toStdString();
            EXPECT_EQ(decoded.ruleList()[i]->ruleSignature(), original->ruleList()[i]->ruleSignature());
        }
        const auto read = capturedToken(decoded);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->alternateFormatIndex(), 2);
        EXPECT_EQ(read->stringCase(), 3u);
        EXPECT_EQ(read->listSelection(), -2);
        EXPECT_EQ(read->integerDigits(), 4u);
    };
    check(*set);
    // Every rule decides as the set that was never archived does.
    int matches = 0;
    for (const char* name : {"IMG_2024", "a.txt", "n.txt", "x.txt"}) {
        const QString path = work + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        for (std::size_t i = 0; i < set->ruleList().size(); ++i) {
            const bool matched = set->ruleList()[i]->matchesObject(ComVantorel_FerloFileData::fileDataWithPath(path));
            EXPECT_EQ(matched, original->ruleList()[i]->matchesObject(ComVantorel_FerloFileData::fileDataWithPath(path)))
                << name << " " << set->ruleList()[i]->name().toStdString();
            matches += matched;
        }
    }
    EXPECT_GT(matches, 0);

    // Saved, the set is written the usual way and read back as it was.
    const QByteArray saved = File::fileData(*set, &error);
    ASSERT_FALSE(saved.isEmpty()) << error.toString().toStdString();
    const auto again = File::decode(saved, QStringLiteral("saved"), nullptr, &error);
    ASSERT_TRUE(again) << error.toString().toStdString();
    check(*again);
}

// Damage of every kind inside one rule: the entry to edit and how, and the
// rule that holds it.
struct RuleDamage {
    const char* what;
    std::size_t rule;
    std::function<void(ArchiveEditing&)> edit;
    // A reference to nothing is written back as none, which reads as an empty list.
    bool keptWhenReadAgain = true;
};

std::uint64_t ruleEntry(const ArchiveEditing& edit, std::size_t index)
{
    return edit.entriesOfClass(ComVantorel_FerloRule::archivedClassName()).value(qsizetype(index));
}

const QList<RuleDamage>& ruleDamages()
{
    static const QList<RuleDamage> damages{
        {"its name is a number", 1,
         [](ArchiveEditing& edit) {
             edit.entry(ruleEntry(edit, 1)).setValue(QStringLiteral("description"), platform::Uid{edit.append(7)});
         }},
        {"its conditions are text", 2,
         [](ArchiveEditing& edit) {
             edit.entry(ruleEntry(edit, 2)).setValue(QStringLiteral("criteria"), platform::Uid{edit.append(QStringLiteral("x"))});
         }},
        {"a token's scalar is text", 3,
         [](ArchiveEditing& edit) {
             const auto token = edit.entriesOfClass(ComVantorel_FerloMatchToken::archivedClassName()).value(0);
             edit.entry(token).setValue(QStringLiteral("integerDigits"), platform::Uid{edit.append(QStringLiteral("4"))});
         }},
        {"a condition of a class nobody knows", 0,
         [](ArchiveEditing& edit) {
             const auto condition = edit.entriesOfClass(QStringLiteral("NSComparisonPredicate")).value(0);
             const auto unknown = edit.append(platform::Dictionary{
                 {QStringLiteral("$classname"), QStringLiteral("NoSuchPredicate")},
                 {QStringLiteral("$classes"), platform::Array{QStringLiteral("NoSuchPredicate")}}});
             edit.entry(condition).setValue(QStringLiteral("$class"), platform::Uid{unknown});
         }},
        {"a reference past the end of the table", 1,
         [](ArchiveEditing& edit) {
             edit.entry(ruleEntry(edit, 1)).setValue(QStringLiteral("actions"), platform::Uid{999999});
         },
         false},
    };
    return damages;
}

TEST_F(ArchiveCorpus, DamageInsideOneRuleKeepsThatRuleAsStoredAndTheOthersRun)
{
    const auto original = sampleSet();
    for (const RuleDamage& damage : ruleDamages()) {
        SCOPED_TRACE(damage.what);
        ArchiveEditing edit(sampleArchive());
        damage.edit(edit);
        const QByteArray bytes = edit.bytes();
        platform::Error error;
        const auto set = File::decode(bytes, QStringLiteral("damaged"), nullptr, &error);
        ASSERT_TRUE(set) << error.toString().toStdString();
        ASSERT_EQ(set->ruleList().size(), original->ruleList().size());
        for (std::size_t i = 0; i < set->ruleList().size(); ++i) {
            const auto rule = set->ruleList()[i];
            if (i != damage.rule) {
                EXPECT_FALSE(rule->isKeptAsStored()) << rule->invalidReason().toStdString();
                EXPECT_TRUE(rule->isValid());
                EXPECT_EQ(rule->ruleSignature(), original->ruleList()[i]->ruleSignature());
                continue;
            }
            EXPECT_TRUE(rule->isKeptAsStored());
            EXPECT_FALSE(rule->isValid());
            EXPECT_TRUE(rule->invalidReason().contains(QLatin1String("could not be read"))) << rule->invalidReason().toStdString();
            EXPECT_FALSE(rule->identifierString().isEmpty());
        }

        // Saved, the damaged rule is written back as it was read, and read
        // again it is kept again.
        const QByteArray written = File::archiveData(*set, &error);
        ASSERT_FALSE(written.isEmpty()) << error.toString().toStdString();
        const ArchiveEditing read(bytes);
        const ArchiveEditing rewritten(written);
        EXPECT_TRUE(read.storedTree(ruleEntry(read, damage.rule))
                        .isEqual(rewritten.storedTree(ruleEntry(rewritten, damage.rule))))
            << read.storedTree(ruleEntry(read, damage.rule)).description().toStdString() << "\n"
            << rewritten.storedTree(ruleEntry(rewritten, damage.rule)).description().toStdString();
        const auto again = File::decode(written, QStringLiteral("again"), nullptr, &error);
        ASSERT_TRUE(again) << error.toString().toStdString();
        EXPECT_EQ(again->ruleList().at(damage.rule)->isKeptAsStored(), damage.keptWhenReadAgain);
        EXPECT_EQ(again->ruleList().at(damage.rule)->identifierString(), set->ruleList().at(damage.rule)->identifierString());
    }
}

} // namespace
