// The texts the rows show reach the translation system, each under the
// context of the class that shows it (never the catch-all "QObject"), and
// as literal texts that the translation tools can extract.
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/PreservedActionController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/support/CoreApplication.h"

#include "model/rules/RuleSchemaEntry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>

namespace rowstest {
namespace {

// Answers every text with itself in angle quotes, and remembers under which
// context it was asked for.
class RecordingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        asked.append({QString::fromUtf8(context), QString::fromUtf8(sourceText)});
        return QStringLiteral("\u00ab%1\u00bb").arg(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }

    bool wasAsked(const QString& context, const QString& text) const
    {
        return asked.contains({context, text});
    }

    mutable QList<QPair<QString, QString>> asked;
};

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
    for (const auto& [context, text] : std::as_const(translator.asked))
        EXPECT_NE(context, QStringLiteral("QObject")) << text.toStdString();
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

// Texts the user meets in dialogs, tool tips and rows are marked where they
// are written, each time they are written.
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
    };
    QString sources;
    QDirIterator files(QStringLiteral(FERLO_SOURCE_DIR "/pane"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        sources += QString::fromUtf8(file.readAll());
    }
    for (const QString& text : texts) {
        const QString quoted = QLatin1Char('"') + text + QLatin1Char('"');
        int written = 0;
        for (qsizetype at = sources.indexOf(quoted); at >= 0; at = sources.indexOf(quoted, at + 1)) {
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
