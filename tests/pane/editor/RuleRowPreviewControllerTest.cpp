// A condition row's preview popover on real widgets (offscreen): the text
// row first says "Loading…", then shows the file's text with the matches
// marked; a tall row is shown collapsed until expanded; an "Any File" row
// shows the file's path; headers carry their status image, greyed while
// the rule is being edited; labels and tags show as chips.

#include "tests/pane/editor/rows/RowsTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "model/files/FileData.h"
#include "model/files/Registration.h"
#include "model/files/TextContentProxy.h"
#include "model/rules/Rule.h"
#include "pane/editor/preview/PreviewStatusIcon.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "tests/support/RecordingTranslator.h"

#include "platform/files/FileAnnotations.h"
#include "platform/predicates/ValuePredicate.h"
#include "platform/ui/LabelColourTable.h"
#include "platform/ui/PopoverResizeGrip.h"
#include "platform/ui/ValueDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Popover = ComVantorel_FerloRuleRowPreviewController;
using Record = ComVantorel_FerloRuleMatchRecord;

// Opens the popover from a button in a shown window on records filled by hand. No rule is
// evaluated: each test sets the matched fields and ranges itself, and the popover has to show just
// those.
class RuleRowPreviewControllerTest : public rowstest::RowsTest {
protected:
    void SetUp() override
    {
        ferloRegisterFileModelClasses();
        ASSERT_TRUE(root.isValid());
        window.resize(700, 500);
        window.show();
        anchor = new QToolButton(&window);
        anchor->move(20, 20);
        anchor->show();
    }

    // Ranges are a start and a length in the text. Primary ones stand for what the pattern
    // matched, secondary ones for what its tokens matched. Each call overwrites the same
    // letter.txt, and the record has no rule.
    std::shared_ptr<Record> textRecord(const QByteArray& text, QList<Record::Range> primary,
                                       QList<Record::Range> secondary = {})
    {
        const QString path = root.filePath(QStringLiteral("letter.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        auto record = std::make_shared<Record>(nullptr, ComVantorel_FerloFileData::fileDataWithPath(path));
        record->setMatch(true);
        record->setEvaluated(true);
        // A row comes from a field listed in the record, so without this one the text would have
        // no row to appear in.
        record->addMatchedField(platform::Value(QStringLiteral("textContent")));
        for (const Record::Range& range : primary)
            record->addPrimaryMatchedRange(range);
        for (const Record::Range& range : secondary)
            record->addSecondaryMatchedRange(range);
        return record;
    }
    // A record of `condition` alone on a file with tags and a label.
    std::shared_ptr<Record> annotatedRecord(const platform::PredicatePtr& condition)
    {
        const QString path = root.filePath(QStringLiteral("report.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        platform::Error error;
        // Tags and label are written before the file data for this path is made, so that it can
        // read them. A failure shows up here and not later as a missing chip.
        EXPECT_TRUE(platform::FileAnnotations::setTags(path, {QStringLiteral("Work"), QStringLiteral("2024")}, &error));
        EXPECT_TRUE(platform::FileAnnotations::setLabel(path, 2, &error));
        // Kept in the fixture so that the rule lasts as long as the test. A second call replaces
        // it and writes the same report.pdf again.
        rule = ComVantorel_FerloRule::initWithName(QStringLiteral("One condition"));
        rule->setCriteria(platform::Array{platform::Value(condition)});
        auto record = std::make_shared<Record>(rule, ComVantorel_FerloFileData::fileDataWithPath(path));
        record->setMatch(true);
        record->setEvaluated(true);
        return record;
    }
    // Column 1 holds the values. The result is null while the row has no cell widget or the widget
    // has no label, so callers that poll check it first.
    QLabel* valueLabel(int row) const
    {
        QWidget* cell = popover.table()->cellWidget(row, 1);
        return cell ? cell->findChild<QLabel*>() : nullptr;
    }

    // Destroyed in reverse order: the popover goes before `window`, which it was given and which
    // also owns the anchor button.
    QTemporaryDir root;
    ComVantorel_FerloRulePtr rule;
    QWidget window;
    QToolButton* anchor = nullptr;
    Popover popover{&window, rowstest::shippedSchema()};
};

TEST_F(RuleRowPreviewControllerTest, TextRowLoadsThenMarksWhatThePatternAndTokensMatched)
{
    // Characters 0 to 6 are "Invoice" and 8 to 11 are "2024", so the two marks lie on either side
    // of the space at 7.
    const auto record = textRecord("Invoice 2024 for Ann", {{0, 7}}, {{8, 4}});
    // Until the event loop turns, the text cannot have arrived.
    popover.open(anchor, record);
    ASSERT_TRUE(popover.isOpen());
    const int row = popover.model().textContentRow();
    ASSERT_EQ(row, 1);
    EXPECT_EQ(popover.model().rows()[row].value, ComVantorel_FerloTextContentProxy::loadingText());

    // Waits for words outside both marks, since marked text is broken up by span tags. The 15000
    // milliseconds are an upper limit; the wait ends as soon as the text is there.
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return valueLabel(row) && valueLabel(row)->text().contains(QStringLiteral("for Ann")); }, 15000));
    const QString html = valueLabel(row)->text();
    // For the pattern's match the colours are left open and just the end of the opening tag is
    // checked; the token's mark is checked with its exact colours.
    EXPECT_TRUE(html.contains(QStringLiteral("\">Invoice</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("background-color:#fefd0a;color:#000000\">2024</span>")))
        << html.toStdString();
}

TEST_F(RuleRowPreviewControllerTest, TallRowIsCollapsedUntilExpanded)
{
    QByteArray text;
    for (int line = 0; line < 40; ++line)
        text += "A line of the letter that goes on for a while.\n";
    const auto record = textRecord(text, {});
    popover.open(anchor, record);
    const int row = popover.model().textContentRow();
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return valueLabel(row) && valueLabel(row)->text().contains(QStringLiteral("A line")); }, 15000));
    EXPECT_EQ(popover.table()->rowHeight(row), Popover::collapsedRowHeight);
    // The button is looked up by object name inside the value's own cell, so the expand button of
    // another row cannot be taken for it.
    auto* expand = popover.table()->cellWidget(row, 1)->findChild<QToolButton*>(QStringLiteral("expand"));
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expand"));
    expand->click();
    EXPECT_GT(popover.table()->rowHeight(row), Popover::tallRowHeight);

    // A new evaluation shown while it is open keeps the row expanded; a new
    // opening starts collapsed.
    popover.update(record);
    // Checked without turning the event loop: the text must still be there right after update(),
    // and not fall back to the loading text.
    ASSERT_TRUE(valueLabel(row) && valueLabel(row)->text().contains(QStringLiteral("A line")));
    EXPECT_GT(popover.table()->rowHeight(row), Popover::tallRowHeight) << "collapsed by a new evaluation";
    popover.close();
    popover.open(anchor, record);
    EXPECT_EQ(popover.table()->rowHeight(row), Popover::collapsedRowHeight);
}

// A row is as tall as the longer of its two columns: an attribute's name
// that wraps in its narrow column is shown whole beside a short value.
TEST_F(RuleRowPreviewControllerTest, ALongAttributeNameWrapsInItsRow)
{
    const auto record = annotatedRecord(rowstest::leaf("basename", "string contains", QStringLiteral("report")));
    record->addMatchedField(platform::Value(QStringLiteral("basename")));
    popover.open(anchor, record);
    // Lets the pending layout happen before heights and widths are read.
    QApplication::processEvents();
    QTableWidget* table = popover.table();
    ASSERT_EQ(table->rowCount(), 2);
    const QTableWidgetItem* key = table->item(1, 0);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->text(), QStringLiteral("Name without extension"));
    const QRect column = table->visualItemRect(key);
    const int oneLine = table->fontMetrics().height();
    // The height of 10000 merely leaves the text unlimited; what comes back is the height the
    // wrapped name really takes at the column's width.
    const QRect wrapped = table->fontMetrics().boundingRect(QRect(0, 0, column.width() - 6, 10000), Qt::TextWordWrap,
                                                            key->text());
    // Without a name that wraps, the comparison below would pass for a row of one line too, so
    // this has to hold first.
    ASSERT_GT(wrapped.height(), oneLine) << "the name takes more than one line in its column";
    EXPECT_GE(table->rowHeight(1), wrapped.height() + 6) << "the row has room for the whole name";
    EXPECT_EQ(popover.popover()->contentsRect().height(), table->height())
        << "a short table leaves no blank room in the popover";
}

// Made wider with its grip, the popover measures its rows again: a long
// value takes fewer lines, is no longer collapsed once it fits, and the
// table keeps to its rows with no blank room below them. Made narrow
// again, the value is collapsed again.
TEST_F(RuleRowPreviewControllerTest, ResizingThePopoverMeasuresEveryRowAgain)
{
    window.resize(1300, 700);
    // Eight sentences of 49 characters in one paragraph, with no line breaks, so the number of
    // lines depends on the width alone.
    QByteArray text;
    for (int sentence = 0; sentence < 8; ++sentence)
        text += "Minutes of the board meeting held in the spring. ";
    popover.open(anchor, textRecord(text, {}));
    const int row = popover.model().textContentRow();
    QTableWidget* table = popover.table();
    platform::ui::Popover* box = popover.popover();
    const auto expandButton = [&] { return table->cellWidget(row, 1)->findChild<QToolButton*>(QStringLiteral("expand")); };
    // The height the value needs at the value column's width now.
    const auto needed = [&] {
        QLabel* label = valueLabel(row);
        return label ? qMax(20, label->heightForWidth(table->columnWidth(1) - 4)) + 6 : -1;
    };
    // The frame counts twice, above and below the rows. A table of just this height has no blank
    // room under its last row.
    const auto rowsHeight = [&] {
        int height = 2 * table->frameWidth();
        for (int each = 0; each < table->rowCount(); ++each)
            height += table->rowHeight(each);
        return height;
    };
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return valueLabel(row) && valueLabel(row)->text().contains(QStringLiteral("spring")); }, 15000));
    QApplication::processEvents();
    ASSERT_GT(needed(), Popover::tallRowHeight) << "a value too tall for the popover's first width";
    EXPECT_EQ(table->rowHeight(row), Popover::collapsedRowHeight);
    ASSERT_TRUE(expandButton());
    EXPECT_TRUE(expandButton()->isVisible());
    // Kept so that the way back can be checked against the exact first width.
    const int narrowColumn = table->columnWidth(1);

    auto* grip = box->findChild<platform::ui::PopoverResizeGrip*>();
    ASSERT_TRUE(grip);
    ferlotest::dragWithMouse(grip, grip->rect().center(), QPoint(640, 0));
    // 600 of the 640 pixels dragged are enough, which leaves some slack for how the extra width is
    // shared out.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return table->columnWidth(1) >= narrowColumn + 600; }, 15000));
    QApplication::processEvents();
    ASSERT_LT(needed(), Popover::collapsedRowHeight) << "the value takes less room in the widened column";
    EXPECT_EQ(table->rowHeight(row), needed()) << "measured again at the new width";
    // The button is still in the cell but hidden; it is needed again when the popover gets narrow.
    EXPECT_FALSE(expandButton()->isVisible()) << "a value that fits is not collapsed";
    EXPECT_EQ(table->height(), rowsHeight()) << "no blank room below the rows";
    EXPECT_EQ(box->contentsRect().height(), table->height()) << "nor below the table";

    // The same distance back, so the column has to return to exactly the width it had.
    ferlotest::dragWithMouse(grip, grip->rect().center(), QPoint(-640, 0));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return table->columnWidth(1) == narrowColumn; }, 15000));
    QApplication::processEvents();
    EXPECT_EQ(table->rowHeight(row), Popover::collapsedRowHeight) << "collapsed again at the narrow width";
    EXPECT_TRUE(expandButton()->isVisible());
    EXPECT_EQ(table->height(), rowsHeight());
}

// A long file's text is shown in part, around what the pattern matched:
// the label never holds the whole of it.
TEST_F(RuleRowPreviewControllerTest, ALongTextShowsThePartAroundTheMatch)
{
    // The 36-character filler first reaches 300000 at 300024, and that is where "Invoice" starts.
    // The text is plain ASCII, so the byte offset is also the character offset. The match lies far
    // from both ends, so an excerpt from the start of the text would miss it.
    QByteArray text;
    while (text.size() < 300000)
        text += "Filler words of a very long report. ";
    const qsizetype at = text.size();
    text += "Invoice";
    while (text.size() < 600000)
        text += " More filler after the match.";
    popover.open(anchor, textRecord(text, {{at, 7}}));
    const int row = popover.model().textContentRow();
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return valueLabel(row) && valueLabel(row)->text().contains(QStringLiteral("Filler")); }, 30000));
    const QString html = valueLabel(row)->text();
    // The label holds markup besides the text, so the limit is given fourfold; that is still far
    // below the 600000 characters of the file.
    EXPECT_LT(html.size(), 4 * Popover::shownTextLimit);
    EXPECT_TRUE(html.contains(QStringLiteral("\">Invoice</span>"))) << "the match is in the part shown";
    EXPECT_TRUE(html.contains(QChar(0x2026))) << "cut, and saying so";

    // A mark of -1 means none, and the excerpt then starts at 0. Otherwise a quarter of the limit
    // goes before the mark, as with 30000. The start is held within the text at both ends: a mark
    // at 10 gives 0, and one at 49999 gives the last full excerpt of the text. A text no longer
    // than the limit is taken whole.
    const struct {
        qsizetype size;
        qsizetype firstMark;
        qsizetype start;
        qsizetype length;
    } cases[] = {
        {100, 50, 0, 100},
        {Popover::shownTextLimit, -1, 0, Popover::shownTextLimit},
        {Popover::shownTextLimit + 1, -1, 0, Popover::shownTextLimit},
        {50000, 10, 0, Popover::shownTextLimit},
        {50000, 30000, 30000 - Popover::shownTextLimit / 4, Popover::shownTextLimit},
        {50000, 49999, 50000 - Popover::shownTextLimit, Popover::shownTextLimit},
    };
    for (const auto& c : cases) {
        const Popover::Excerpt excerpt = Popover::excerptOf(c.size, c.firstMark);
        EXPECT_EQ(excerpt.start, c.start) << c.size << " " << c.firstMark;
        EXPECT_EQ(excerpt.length, c.length) << c.size << " " << c.firstMark;
    }
}

TEST_F(RuleRowPreviewControllerTest, AnAnyFileRowShowsThePathOfTheFile)
{
    // No matched field is added to this record, so the path row has to come from the condition
    // alone.
    const auto anyFile = annotatedRecord(platform::ValuePredicate::predicateWithValue(true));
    popover.open(anchor, anyFile);
    ASSERT_FALSE(popover.model().rows().isEmpty());
    const auto& path = popover.model().rows().front();
    EXPECT_EQ(path.attribute, QStringLiteral("Path"));
    EXPECT_EQ(path.value, anyFile->matchedFile()->displayPath());
    EXPECT_EQ(popover.table()->item(0, 1)->text(), path.value);

    // A condition on an attribute lists that attribute, no path.
    const auto named = annotatedRecord(rowstest::leaf("name", "string contains", QStringLiteral("report")));
    named->addMatchedField(platform::Value(QStringLiteral("name")));
    popover.update(named);
    ASSERT_FALSE(popover.model().rows().isEmpty());
    EXPECT_EQ(popover.model().rows().front().attribute, QStringLiteral("Matched"));
}

TEST_F(RuleRowPreviewControllerTest, HeadersCarryTheStatusImageGreyedWhileTheRuleIsEdited)
{
    const auto record = annotatedRecord(rowstest::leaf("name", "string contains", QStringLiteral("report")));
    record->addMatchedField(platform::Value(QStringLiteral("name")));
    popover.open(anchor, record);
    ASSERT_EQ(popover.model().rows().front().attribute, QStringLiteral("Matched"));
    // Fetches the item and its icon anew at each call, so the comparison holds whether the popover
    // changes the item or replaces it. Images are compared by their pixels.
    const auto shown = [&] { return popover.table()->item(0, 1)->icon().pixmap(16, 16).toImage(); };
    ASSERT_FALSE(popover.table()->item(0, 1)->icon().isNull()) << "the header carries the status image";
    const QImage current = shown();
    popover.setCriteriaIsBeingEdited(true);
    EXPECT_NE(shown(), current) << "greyed while the rule is edited";
    popover.setCriteriaIsBeingEdited(false);
    EXPECT_EQ(shown(), current);
}

TEST_F(RuleRowPreviewControllerTest, LabelsAndTagsShowAsChips)
{
    const auto record = annotatedRecord(rowstest::leaf("name", "string contains", QStringLiteral("report")));
    // The condition is about the name, but the rows follow the fields listed here, so tags and
    // label each get one.
    record->addMatchedField(platform::Value(QStringLiteral("tags")));
    record->addMatchedField(platform::Value(QStringLiteral("labelColor")));
    popover.open(anchor, record);
    auto* tags = popover.table()->findChild<platform::ui::ValueDisplay*>(QStringLiteral("tagChips"));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->tags(), (QStringList{QStringLiteral("Work"), QStringLiteral("2024")}));
    EXPECT_TRUE(tags->text().isEmpty()) << "chips, not the tags as text";
    auto* label = popover.table()->findChild<QWidget*>(QStringLiteral("labelChip"));
    ASSERT_TRUE(label);
    // The label the file data reads for the stored one, by its name.
    const int index = int(record->matchedFile()->valueForKey(QStringLiteral("labelColor")).toInteger());
    EXPECT_GT(index, 0);
    EXPECT_EQ(label->accessibleName(), platform::ui::LabelColourTable::name(index));
}

// The attribute names come from the vocabulary file, where the translation
// tools do not look: they are asked for under the vocabulary's context.
TEST_F(RuleRowPreviewControllerTest, AttributeNamesAreShownInTheUsersLanguage)
{
    ferlotest::RecordingTranslator translator;
    // Installed just while the popover opens, so the names have to be asked for then. The table is
    // read afterwards without turning the event loop.
    QCoreApplication::installTranslator(&translator);
    const auto record = annotatedRecord(rowstest::leaf("name", "string contains", QStringLiteral("report")));
    record->addMatchedField(platform::Value(QStringLiteral("name")));
    popover.open(anchor, record);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(translator.wasAsked(QString::fromUtf8(ComVantorel_FerloVocabularyTexts::context), QStringLiteral("Name")));
    bool shown = false;
    // Searches every cell, as the place of the name does not matter here. A cell without an item
    // gives null and is skipped. The text has to be the translator's quoted form, so an
    // untranslated "Name" does not count.
    for (int row = 0; row < popover.table()->rowCount(); ++row)
        for (int column = 0; column < popover.table()->columnCount(); ++column)
            if (const QTableWidgetItem* item = popover.table()->item(row, column))
                shown = shown || item->text() == ferlotest::RecordingTranslator::quoted(QStringLiteral("Name"));
    EXPECT_TRUE(shown) << "the translated name is the one shown";
}

// Dragged off its row, the popover stays open beside the rows while the
// user edits them, shows each new evaluation, and closes with its close
// button; the row's button attaches it again.
TEST_F(RuleRowPreviewControllerTest, DraggedOffItsRowItStaysOpenUntilClosed)
{
    // A button far from the anchor, to click on something that is neither the row's button nor the
    // popover. The window owns it.
    auto* elsewhere = new QToolButton(&window);
    elsewhere->setGeometry(600, 420, 40, 30);
    elsewhere->show();
    const auto named = annotatedRecord(rowstest::leaf("name", "string contains", QStringLiteral("report")));
    named->addMatchedField(platform::Value(QStringLiteral("name")));
    popover.open(anchor, named);
    platform::ui::Popover* box = popover.popover();
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isResizable());

    // By the frame below the table, halfway across.
    ferlotest::dragWithMouse(box, QPoint(box->width() / 2, box->height() - 3), QPoint(200, 150));
    ASSERT_TRUE(box->isDetached());
    EXPECT_EQ(box->group(), QStringLiteral("ruleRowPreviewGroup"));

    // The same click closes the popover at the end of this test, when it is attached; here it must
    // not.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_TRUE(popover.isOpen()) << "a detached preview stays open while the rows are edited";
    // The record that is already shown is changed, and the popover takes it in at update().
    named->addFailedField(platform::Value(QStringLiteral("kind")));
    named->setMatch(false);
    popover.update(named);
    bool notMatched = false;
    for (const auto& row : popover.model().rows())
        notMatched = notMatched || row.attribute == QStringLiteral("Not Matched");
    EXPECT_TRUE(notMatched) << "the detached preview shows the new evaluation";

    ASSERT_NE(box->closeButton(), nullptr);
    QTest::mouseClick(box->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(popover.isOpen());
    // `box` was fetched before the popover was closed and is still used here: closing hides it,
    // and opening from the anchor attaches the same object again and clears its group.
    popover.open(anchor, named);
    EXPECT_FALSE(box->isDetached());
    EXPECT_TRUE(box->group().isEmpty());
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popover.isOpen()) << "attached again, a press elsewhere closes it";
}

} // namespace
