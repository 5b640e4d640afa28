// Rules files as bytes: a round trip that changes nothing, every way a real
// file can be damaged, cut short or foreign, header-less files (older files
// and exports) decoded as securely as any other, and the rule signature
// frozen across a save and a load.

#include "model/rules/RulesFile.h"

#include "pemmet/FileAlias.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/pemmet/LogCapture.h"

#include <QCryptographicHash>
#include <QtEndian>

using File = ComVantorel_FerloRulesFile;
using platform::Value;

namespace {

// Builds rule sets in memory, turns them into bytes with File::fileData, and reads them back
// whole, damaged or foreign. A file has the magic, a big-endian version, a SHA-256 digest of the
// archive, then the archive itself; exported files are the bare archive. The static helpers supply
// content and forge headers, while write puts bytes into the fixture's work folder so that
// File::read gets a real path. Refusals are told apart by error domain and code, so those numbers
// are part of what the tests hold fixed.
class RulesFile : public RuleSetFixture {
protected:
    // A set of two rules as the pane makes them.
    static ComVantorel_FerloRuleSetPtr sampleSet()
    {
        auto set = std::make_shared<ComVantorel_FerloRuleSet>();
        auto invoices = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"),
                                            {QStringLiteral("archive"), QStringLiteral("tag")});
        invoices->setNote(QStringLiteral("Monthly bills"));
        // The half second matters: a load that rounded dates would change the bytes compared in
        // the round trip.
        invoices->setDateLastModified(platform::Date(700000000.5));
        auto photos = ruletest::stampRule(QStringLiteral("Fotos älter"), QStringLiteral("IMG_1.jpg"));
        photos->setPredicateType(2);
        photos->setPredicateTarget(4);
        set->rules().append(Value(invoices));
        set->rules().append(Value(photos));
        set->setLastModificationTime(platform::Date(700000100.0));
        return set;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = work + QLatin1Char('/') + name;
        // ASSERT_TRUE only works in functions returning void, so a failed write is recorded here
        // and the path is returned all the same.
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // A file with a header whose digest fits `archive`, stamped `version`.
    static QByteArray withHeader(quint32 version, const QByteArray& archive)
    {
        char number[4];
        // Most significant byte first: version 22 becomes 00 00 00 16.
        qToBigEndian(version, number);
        // The length 4 must be given, because a QByteArray made from the pointer alone would end
        // at the version's first zero byte. The digest covers the archive only, so a wrong version
        // still comes with a fitting digest.
        return File::magic + QByteArray(number, 4) + QCryptographicHash::hash(archive, QCryptographicHash::Sha256)
            + archive;
    }

    // No header and no check of the root, so tests can make archives that hold something other
    // than a rule set.
    static QByteArray archiveOf(const Value& root) { return platform::KeyedArchiver::archivedData(root); }
};

TEST_F(RulesFile, RoundTripsByteForByte)
{
    platform::Error error;
    const QByteArray bytes = File::fileData(*sampleSet(), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toString().toStdString();
    EXPECT_TRUE(bytes.startsWith("FRLR\x00\x00\x00\x16"));

    const QString path = write(QStringLiteral("sample.ferlorules"), bytes);
    // Starts as true so that the false expected below must have been set by read.
    bool isDirty = true;
    const auto read = File::read(path, &isDirty, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    EXPECT_FALSE(isDirty);
    EXPECT_EQ(read->originalArchiveVersion(), 22u);
    EXPECT_EQ(read->dirtyMask(), 0u);
    ASSERT_EQ(read->ruleList().size(), 2u);
    EXPECT_EQ(read->ruleList()[0]->note(), QStringLiteral("Monthly bills"));
    EXPECT_EQ(read->ruleList()[1]->name(), QStringLiteral("Fotos älter"));
    EXPECT_EQ(read->ruleList()[1]->predicateTarget(), 4u);

    // Encoding the decoded set again catches fields lost or changed on load that the checks above
    // don't look at.
    EXPECT_EQ(File::fileData(*read, &error), bytes);
}

TEST_F(RulesFile, DamagedTruncatedAndForeignFilesAreRefusedWithTheirCode)
{
    platform::Error error;
    const QByteArray good = File::fileData(*sampleSet(), &error);
    // Without its header the archive can be wrapped again under other versions by withHeader.
    const QByteArray archive = good.mid(File::headerLength);
    QByteArray flipped = good;
    // XOR with a non-zero mask changes the byte whatever it was. The middle of the file lies in
    // the archive as long as that is longer than the header, so the stored digest no longer fits.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x20);
    // An archive whose root is nothing at all.
    const QByteArray rootless = archiveOf(Value());

    // Code 900 stands for content that fails its digest or is cut short, 901 for content that is
    // no consistent set of rules, and 903 for a version above 22. The withHeader rows carry a
    // fitting digest, so the digest can't be what refuses them. The picture and the empty file
    // don't begin with the magic and fail as bare archives. The picture's length of 16 is spelled
    // out because its bytes include zeros.
    struct Case {
        const char* what;
        QByteArray bytes;
        long long code;
        const char* description; // "" when the decoder's own reason is expected
    } cases[] = {
        {"one changed byte", flipped, 900, "Rules failed integrity check and are possibly corrupted."},
        {"cut inside the archive", good.left(good.size() - 7), 900,
         "Rules failed integrity check and are possibly corrupted."},
        {"cut inside the header", good.left(21), 900, "Rules failed integrity check and are possibly corrupted."},
        {"header version 19 over a version 22 archive", withHeader(19, archive), 901,
         "Rule versions do not match internally. Rules may have been tampered with."},
        {"no root object", withHeader(22, rootless), 901, "Rules file contained no rules."},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 901, ""},
        {"empty", QByteArray(), 901, ""},
        {"a later version", withHeader(23, archive), 903, "Rules are from a later version of Ferlo and cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("damaged.ferlorules"), c.bytes);
        // A fresh error for each case, so that a code left by the case before can't satisfy the
        // checks.
        platform::Error failure;
        EXPECT_FALSE(File::read(path, nullptr, &failure));
        EXPECT_EQ(failure.domain, QStringLiteral("Ferlo"));
        EXPECT_EQ(failure.code, c.code);
        if (*c.description)
            EXPECT_EQ(failure.description, QString::fromUtf8(c.description));
        else
            EXPECT_FALSE(failure.description.isEmpty());
    }

    platform::Error missing;
    // A file that isn't there is a system error with its errno, not a Ferlo code, so callers can
    // tell a missing file from a damaged one.
    EXPECT_FALSE(File::read(work + QStringLiteral("/none.ferlorules"), nullptr, &missing));
    EXPECT_EQ(missing.domain, QStringLiteral("NSPOSIXErrorDomain"));
    EXPECT_EQ(missing.code, ENOENT);
}

TEST_F(RulesFile, HeaderlessFilesReadAsLegacyButAsSecurelyAsAnyOther)
{
    const auto set = sampleSet();
    const QString exported = work + QStringLiteral("/Exported.ferlorules");
    platform::Error error;
    ASSERT_TRUE(File::exportRuleSet(*set, exported, &error)) << error.toString().toStdString();
    EXPECT_FALSE(readAll(exported).startsWith(File::magic));
    // Hidden files are listed too, so a temporary file with a leading dot would also raise the
    // count above 1.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left behind";

    // Starts as false, the reverse of the round trip: the header-less form alone has to turn it
    // true, although the rules read back whole.
    bool isDirty = false;
    const auto read = File::read(exported, &isDirty, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    EXPECT_TRUE(isDirty);
    EXPECT_EQ(read->ruleList().size(), 2u);

    // A bare archive holding a class no rules file may hold is refused,
    // header or not.
    const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(exported);
    ASSERT_TRUE(alias);
    const QByteArray foreign = archiveOf(Value(alias));
    // With the header, version and digest are both right, so only the check on the archive's
    // classes is left to refuse the alias.
    for (const QByteArray& bytes : {foreign, withHeader(22, foreign)}) {
        platform::Error refused;
        EXPECT_FALSE(File::read(write(QStringLiteral("foreign.ferlorules"), bytes), nullptr, &refused));
        EXPECT_EQ(refused.code, 901);
    }
}

TEST_F(RulesFile, AnArchiveThatDoesNotDecodeIsLoggedWithWhereTheReaderRuns)
{
    const QString path = write(QStringLiteral("picture.ferlorules"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    PemmetLogCapture log;
    platform::Error error;
    EXPECT_FALSE(File::read(path, nullptr, &error));
    // Skipping empty parts drops the piece after the last newline, so the count below is of real
    // lines.
    const QStringList lines = log.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << log.text().toStdString();
    // The log must carry the same reason that the caller gets in its error.
    EXPECT_TRUE(lines.at(0).contains(
        QStringLiteral("Caught exception while trying to unarchive rules from file %1: %2").arg(path, error.description)))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("Load address of Ferlo: 0x"))) << lines.at(1).toStdString();
    // The stack names the frames by image and offset, the test program among them.
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("Call stack: "))) << lines.at(2).toStdString();
    // This test's own body is on the stack while read runs, so its program must be named. An
    // offset into an image stays meaningful when the load address differs between runs.
    EXPECT_TRUE(lines.at(2).contains(program + QStringLiteral("+0x"))) << lines.at(2).toStdString();
}

TEST_F(RulesFile, ConditionsOutsideTheVocabularyAreKeptDisabledAtAnyDepth)
{
    // A crafted file: an operator name that no condition may send, once at
    // the top and once inside a group.
    const auto outside = platform::ComparisonPredicate::makeWithCustomSelector(
        platform::Expression::expressionForKeyPath(QStringLiteral("displayName")),
        platform::Expression::expressionForConstantValue(Value(QStringLiteral("x"))), QStringLiteral("exit:"));
    const auto allowed = ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("a.txt")));
    // The order counts: the checks below expect the allowed condition at 0 and the outside one at
    // 1.
    const auto group = ComVantorel_FerloCompoundPredicate::orPredicateWithSubpredicates({allowed, outside});
    auto rule = ruletest::stampRule(QStringLiteral("Crafted"), QStringLiteral("a.txt"));
    // Replaces the condition stampRule made, leaving the group as the rule's only one.
    rule->setCriteria(platform::Array{Value(group)});
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    set->rules().append(Value(rule));
    platform::Error error;
    const QByteArray bytes = File::fileData(*set, &error);

    const auto read = File::read(write(QStringLiteral("crafted.ferlorules"), bytes), nullptr, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    const auto decoded = read->ruleList().at(0);
    const auto decodedGroup = std::dynamic_pointer_cast<platform::CompoundPredicate>(decoded->criteriaList().at(0));
    ASSERT_TRUE(decodedGroup);
    // Disabling stays with the one condition: neither the group nor its other member is touched,
    // yet the rule as a whole becomes invalid.
    EXPECT_TRUE(decodedGroup->isEvaluationAllowed());
    EXPECT_TRUE(decodedGroup->subpredicates().at(0)->isEvaluationAllowed());
    EXPECT_FALSE(decodedGroup->subpredicates().at(1)->isEvaluationAllowed());
    EXPECT_FALSE(decoded->isValid()) << "a rule that cannot run all its conditions never runs";
    // The unknown selector is written back as it was read, and its being disabled leaves no trace
    // in the file.
    EXPECT_EQ(File::fileData(*read, &error), bytes) << "nothing of the rule is lost";
}

// Something no rules file can hold: its class was never registered for archiving.
class UnarchivableThing final : public platform::Object {
public:
    QString className() const override { return QStringLiteral("FerloTestUnarchivableThing"); }
};

TEST_F(RulesFile, ASetThatCannotBeArchivedIsNeverWrittenHalfWay)
{
    const auto folder = watchedFolder(QStringLiteral("Inbox"));
    const auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    set->rules().append(Value(ruletest::stampRule(QStringLiteral("Fine"), QStringLiteral("a.txt"))));
    // This first flush puts a good file on disk, whose bytes are the measure for the failed one
    // later.
    ASSERT_TRUE(set->flush());
    const QString path = ComVantorel_FerloRuleSet::_ruleSetFilePathForFolder(*folder);
    const QByteArray before = readAll(path);

    auto odd = ruletest::stampRule(QStringLiteral("Odd"), QStringLiteral("b.txt"));
    // Only the second rule is spoiled, so an archiver that wrote as it went would already have put
    // out the first.
    odd->actionList().at(0)->setParameter(Value(std::make_shared<UnarchivableThing>()));
    set->rules().append(Value(odd));
    // The set must count as changed, or a flush could find nothing to write and never reach the
    // odd rule.
    set->dirty();
    platform::Error error;
    EXPECT_FALSE(set->flushWithError(&error));
    EXPECT_EQ(error.domain, QStringLiteral("Ferlo"));
    EXPECT_EQ(error.code, 904);
    // The failure also stays with the set, for code that did not make the flush call itself.
    ASSERT_TRUE(set->syncError());
    EXPECT_EQ(set->syncError()->code, 904);
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(File::exportRuleSet(*set, work + QStringLiteral("/Export.ferlorules"), &error));
    // No file stood here before, so even an empty or partial one would show.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/Export.ferlorules")));
}

TEST_F(RulesFile, RuleSignaturesAreFrozenAndSurviveSaveAndLoad)
{
    const auto set = sampleSet();
    auto none = ruletest::stampRule(QStringLiteral("Neither"), QStringLiteral("a.txt"));
    none->criteria().append(Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("b.txt")))));
    // Type 0 with two conditions gives NOT (a OR b) in the signature expected below.
    none->setPredicateType(0);
    none->actionList().at(0)->options().setValue(QStringLiteral("replaceExisting"), true);
    set->rules().append(Value(none));
    // Compared as exact text. Each signature has the conditions, then every action as name,
    // parameter and options; an option set to true reads as 1. Names, notes and dates don't
    // appear, nor does the target 4 of the second rule.
    const QStringList expected = {
        QStringLiteral("{displayName ==[cd] \"invoice.pdf\"}:{(teststamp:archive,{})(teststamp:tag,{})}"),
        QStringLiteral("{displayName ==[cd] \"IMG_1.jpg\"}:{(teststamp:one,{})}"),
        QStringLiteral("{NOT (displayName ==[cd] \"a.txt\" OR displayName ==[cd] \"b.txt\")}:"
                       "{(teststamp:one,{replaceExisting = 1;})}"),
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(set->ruleList()[i]->ruleSignature(), expected[i]);

    platform::Error error;
    // Decodes straight from memory, with a plain label where read would have a path.
    const auto read = File::decode(File::fileData(*set, &error), QStringLiteral("sample"), nullptr, &error);
    ASSERT_TRUE(read);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(read->ruleList()[i]->ruleSignature(), expected[i]);
}

} // namespace
