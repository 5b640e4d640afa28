// The texts the rows show reach the translation system, each under the
// context of the class that shows it (never the catch-all "QObject"), and
// as literal texts that the translation tools can extract.
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/PreservedActionController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/RecordingTranslator.h"

#include "model/rules/RuleSchemaEntry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace rowstest {
namespace {

using ferlotest::RecordingTranslator;

class TranslatedTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ferlotest::ensureCoreApplication("test_pane_editor_rows");
        ferloRegisterActionClasses();
    }
    void SetUp() override { ASSERT_TRUE(QCoreApplication::installTranslator(&translator)); }
    void TearDown() override { QCoreApplication::removeTranslator(&translator); }

    RecordingTranslator translator;
};

TEST_F(TranslatedTextsTest, TheRowsTextsAreLookedUpUnderTheirOwnContexts)
{
    ActionRow action(shippedSchema());
    const ActionRow other(shippedSchema());
    action.update({&other}, true);
    const QList<ActionRow::KindItem> kinds = action.kindItems();
    const auto kind = [&](const QString& name) {
        for (const ActionRow::KindItem& item : kinds)
            if (item.name == name)
                return item;
        return ActionRow::KindItem();
    };
    EXPECT_EQ(kind(QStringLiteral("move")).title, QStringLiteral("\u00abMove\u00bb"));
    EXPECT_TRUE(translator.wasAsked(ComVantorel_FerloVocabularyTexts::context, QStringLiteral("Move")));
    EXPECT_TRUE(kind(QStringLiteral("continue")).toolTip.startsWith(QChar(0xab)));
    EXPECT_TRUE(translator.wasAsked(QStringLiteral("ComVantorel_FerloActionController"),
                                    QStringLiteral("Cannot use this action in conjunction with file moving operations.")));
    ASSERT_TRUE(action.selectKind(QStringLiteral("move")));
    EXPECT_EQ(action.valueLabel(), QStringLiteral("\u00abto folder:\u00bb"));
    EXPECT_EQ(action.moveCopyShape().duplicatesTitle, QStringLiteral("\u00abTrash duplicates\u00bb"));

    // Why a condition or an action is kept as stored.
    const PredicatePtr corrupt = platform::CompoundPredicate::make(
        platform::CompoundPredicate::Not, {leaf("name", "string contains", "a"), leaf("name", "string contains", "b")});
    const ComVantorel_FerloCriteriaController::Ptr row = ComVantorel_FerloCriteriaController::controllerForCriteria(corrupt, shippedSchema());
    const auto* kept = dynamic_cast<const ComVantorel_FerloPreservedCriteriaController*>(row.get());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->reason(), QStringLiteral("\u00abRule criteria is invalid. Possibly corrupt.\u00bb"));
    const ComVantorel_FerloPreservedActionController appleScript(makeAction("applescript"));
    EXPECT_EQ(appleScript.reason(), QStringLiteral("\u00abAppleScript is not available on Linux.\u00bb"));
    for (const RecordingTranslator::Request& request : std::as_const(translator.asked))
        EXPECT_NE(request.context, QStringLiteral("QObject")) << request.text.toStdString();
}

// Every text of the vocabulary's action kinds is listed for the tools.
TEST_F(TranslatedTextsTest, TheVocabularysActionTextsAreListedForTranslation)
{
    namespace Entry = ComVantorel_FerloRuleSchemaEntry;
    const QStringList listed = ComVantorel_FerloVocabularyTexts::listed();
    const Schema& schema = shippedSchema();
    for (qsizetype i = 0; i < schema.actionCount(); ++i) {
        const Dictionary kind = schema.actionDictionaryAtIndex(i);
        if (Entry::ferloActionName(kind).toString() == Schema::separatorName)
            continue;
        for (const Value& text : {Entry::ferloActionDisplayName(kind), Entry::ferloActionValueLabel(kind),
                                  Entry::ferloActionOptionDisplayName(kind), Entry::ferloKeepExistingFileOptionName(kind)})
            if (!text.toString().isEmpty())
                EXPECT_TRUE(listed.contains(text.toString())) << text.toString().toStdString();
    }
}

// The texts the vocabulary file gives users to read: names, labels, option
// titles and the named values of operators.
QStringList vocabularyFileTexts()
{
    const QStringList textKeys{QStringLiteral("Display Name"), QStringLiteral("Value Label"), QStringLiteral("Option"),
                               QStringLiteral("Keep Existing Option Title")};
    QFile file(QStringLiteral(FERLO_VOCABULARY_PATH));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList texts;
    QString key;
    int valuesDepth = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && --depth < valuesDepth)
            valuesDepth = 0;
        if (!xml.isStartElement())
            continue;
        ++depth;
        const QStringView element = xml.name();
        if (element == QLatin1String("key")) {
            key = xml.readElementText();
            --depth;
        } else if (element == QLatin1String("array") && key == QLatin1String("Display Values")) {
            valuesDepth = depth;
        } else if (element == QLatin1String("string")) {
            const bool shown = valuesDepth > 0 || textKeys.contains(key);
            key.clear();
            const QString text = xml.readElementText();
            --depth;
            if (shown && !texts.contains(text))
                texts.append(text);
        } else {
            key.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// Every text the vocabulary file shows users is listed for the tools, read
// from the file itself so that a text added to it is not missed. "Any File"
// (the always-true condition) is written, and marked, by the menus.
TEST_F(TranslatedTextsTest, EveryTextOfTheVocabularyFileIsListedForTranslation)
{
    const QStringList listed = ComVantorel_FerloVocabularyTexts::listed();
    const QStringList texts = vocabularyFileTexts();
    for (const QString& text : {QStringLiteral("Name"), QStringLiteral("is among the"), QStringLiteral("largest"),
                                QStringLiteral("to folder:"), QStringLiteral("keep existing")})
        EXPECT_TRUE(texts.contains(text)) << "not read from the file: " << text.toStdString();
    for (const QString& text : texts)
        if (text != QLatin1String("Any File"))
            EXPECT_TRUE(listed.contains(text)) << text.toStdString();
}

// A condition row's operators and the dates it offers to compare with come
// from the vocabulary and are shown in the user's language.
TEST_F(TranslatedTextsTest, TheConditionRowsVocabularyTextsAreLookedUpUnderTheVocabularysContext)
{
    const QString context = QString::fromUtf8(ComVantorel_FerloVocabularyTexts::context);
    ComVantorel_FerloSimpleCriteriaController row(shippedSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("dateAdded")));
    QStringList operators;
    for (const ComVantorel_FerloSimpleCriteriaController::OperatorItem& item : row.operatorItems())
        operators.append(item.displayName);
    EXPECT_TRUE(operators.contains(RecordingTranslator::quoted(QStringLiteral("is after"))))
        << operators.join(u'|').toStdString();
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("is after")));
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("date after")));
    QStringList dates;
    for (const ComVantorel_FerloCriteriaValueState::DateItem& item :
         ComVantorel_FerloCriteriaValueState::dateItems(row.valueContext()))
        dates.append(item.title);
    EXPECT_TRUE(dates.contains(RecordingTranslator::quoted(QStringLiteral("Date Created"))))
        << dates.join(u'|').toStdString();
    EXPECT_TRUE(dates.contains(RecordingTranslator::quoted(QStringLiteral("today"))));
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("today")));
}

// The translation tools read literal texts in tr() and know no context for
// QObject::tr in free functions: the pane's sources use neither form.
TEST_F(TranslatedTextsTest, ThePanesSourcesGiveTheToolsLiteralTextsWithAContext)
{
    const QRegularExpression unreadable(QStringLiteral(R"(QObject::tr\(|\btr\(\s*(qUtf8Printable|qPrintable)\b)"));
    QDirIterator sources(QStringLiteral(FERLO_SOURCE_DIR "/pane"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        ++read;
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_FALSE(unreadable.match(lines.at(i)).hasMatch())
                << file.fileName().toStdString() << ":" << i + 1 << ": " << lines.at(i).trimmed().toStdString();
    }
    EXPECT_GT(read, 100);
}

// Texts the user meets in dialogs, tool tips, rows and the helper's alerts
// are marked where they are written, each time they are written.
TEST_F(TranslatedTextsTest, TheTextsUsersMeetAreMarkedWhereverTheyAreWritten)
{
    const QStringList texts{
        QStringLiteral("Remove Rule"),
        QStringLiteral("Remove Rules"),
        QStringLiteral("Do you really want to remove the selected rules? This operation cannot be undone."),
        QStringLiteral("Cannot use this action in conjunction with file moving operations."),
        QStringLiteral("Cannot use this action in Smart Folder rules."),
        QStringLiteral("Rule criteria is invalid. Possibly corrupt."),
        QStringLiteral("The condition would not be built again as it was stored."),
        QStringLiteral("AppleScript is not available on Linux."),
        // What a sample file's preview says when the file is gone.
        QStringLiteral("The file cannot be read."),
        // The system profile's table, and why an update check failed.
        QStringLiteral("Number of CPUs"),
        QStringLiteral("CPU is 64-Bit?"),
        QStringLiteral("Could not set up the update check."),
        QStringLiteral("The update feed is not an RSS channel."),
    };
    QString sources;
    for (const char* folder : {"/pane", "/helper", "/host"}) {
        QDirIterator files(QStringLiteral(FERLO_SOURCE_DIR) + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            sources += QString::fromUtf8(file.readAll());
        }
    }
    for (const QString& text : texts) {
        const QString quoted = QLatin1Char('"') + text + QLatin1Char('"');
        int written = 0;
        for (qsizetype at = sources.indexOf(quoted); at >= 0; at = sources.indexOf(quoted, at + 1)) {
            // A comment quoting the text writes nothing.
            const qsizetype lineStart = sources.lastIndexOf(QLatin1Char('\n'), at) + 1;
            if (sources.mid(lineStart, at - lineStart).trimmed().startsWith(QLatin1String("//")))
                continue;
            ++written;
            const QString before = sources.mid(std::max<qsizetype>(0, at - 60), std::min<qsizetype>(at, 60));
            static const QRegularExpression marked(QStringLiteral(R"((\btr|QT_TRANSLATE_NOOP|QT_TR_NOOP)\((\s*"[^"]*",)?\s*$)"));
            EXPECT_TRUE(marked.match(before).hasMatch()) << text.toStdString() << " after: " << before.toStdString();
        }
        EXPECT_GT(written, 0) << text.toStdString();
    }
}

} // namespace
} // namespace rowstest
