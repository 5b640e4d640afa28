// The token palette: a grid of one-token drag sources spread over its width,
// for any number of columns (one included), sized to its rows, its cells as
// large as its largest chip.

#include "model/tokens/FilenameFormatToken.h"
#include "pane/tokens/TokenPalette.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the token palette through setTokens and reads back where its fields land, how tall it
// becomes and what a drag or click yields. Prototype size, column count, line spacing and width
// are set up before the tokens, and the expected positions are worked out from those numbers. The
// list built here alternates two names, so longer lists repeat tokens and each repeat still needs
// a field of its own.
QList<platform::ObjectPtr> tokens(int count)
{
    const QStringList names = {QStringLiteral("name"), QStringLiteral("extension")};
    QList<platform::ObjectPtr> list;
    for (int i = 0; i < count; ++i)
        list.append(ComVantorel_FerloFilenameFormatToken::tokenWithName(names.at(i % names.count())));
    return list;
}

TEST(TokenPaletteTest, FieldsSpreadOverTheWidthInRowsForOneColumnOrMore)
{
    // Seven tokens in three columns: the 100 left over from 400 makes two gaps of 50, so x is 0,
    // 150 and 300, and the tokens fill three rows. Asking for 7 or 9 columns falls back to the
    // four that fit, hence two rows.
    struct Case {
        int columns;
        QList<int> xs; // of the first row
        int rows;
    };
    // A palette 400 wide with fields 100 wide: the last column ends at the right edge.
    const QList<Case> cases = {
        {1, {0}, 7},
        {2, {0, 300}, 4},
        {3, {0, 150, 300}, 3},
        {4, {0, 100, 200, 300}, 2},
        // More columns than fit side by side: as many as do, never one over another.
        {7, {0, 100, 200, 300}, 2},
        {9, {0, 100, 200, 300}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        ComVantorel_FerloTokenPalette palette(ComVantorel_FerloFilenameFormatToken::archivedClassName());
        palette.prototype().resize(100, 20);
        palette.setColumns(c.columns);
        palette.setLineSpacing(8);
        // The height of 10 is deliberately wrong: setTokens has to replace it with the height of
        // the rows.
        palette.resize(400, 10);
        palette.setTokens(tokens(7));
        ASSERT_EQ(palette.count(), 7);
        for (qsizetype i = 0; i < c.xs.count(); ++i)
            EXPECT_EQ(palette.field(i)->geometry(), QRect(c.xs.at(int(i)), 0, 100, 20)) << i;
        const int lastRow = c.rows - 1;
        // A row step is 20 of field plus 8 of spacing. With three rows the last field sits at 56
        // and the height is 2 * 8 + 3 * 20 = 76, with no spacing after the last row.
        EXPECT_EQ(palette.field(6)->y(), lastRow * 28);
        EXPECT_EQ(palette.layoutHeight(), lastRow * 8 + c.rows * 20);
        EXPECT_EQ(palette.height(), palette.layoutHeight());
    }
}

TEST(TokenPaletteTest, CellsFitTheWidestChipAndTheWidthAskedForHoldsEveryColumn)
{
    ComVantorel_FerloTokenPalette palette(ComVantorel_FerloFilenameFormatToken::archivedClassName());
    // Smaller than any chip, so the cell size has to come from the chips and not from the
    // prototype.
    palette.prototype().resize(10, 10);
    palette.setColumns(3);
    palette.setLineSpacing(8);
    QList<platform::ObjectPtr> list;
    for (const char* name : {"name", "dateModified", "dateAdded", "dateCreated", "extension"})
        list.append(ComVantorel_FerloFilenameFormatToken::tokenWithName(QLatin1String(name)));
    palette.setTokens(list);
    const QSize cell = palette.cellSize();
    for (qsizetype i = 0; i < palette.count(); ++i) {
        EXPECT_GE(cell.width(), palette.field(i)->oneLineWidth()) << i;
        EXPECT_GE(cell.height(), palette.field(i)->heightForLines()) << i;
    }
    EXPECT_GE(palette.minimumSizeHint().width(), 3 * cell.width());

    // At the width it asks for, three columns; narrower, fewer: never overlapping.
    for (const int width : {palette.minimumSizeHint().width(), cell.width() * 2 + 1, 5}) {
        SCOPED_TRACE(width);
        palette.resize(width, palette.height());
        // A hidden widget gets its resize event only when it is shown, so the layout is asked for
        // directly.
        palette.tile();
        for (qsizetype i = 0; i < palette.count(); ++i) {
            EXPECT_EQ(palette.field(i)->size(), cell);
            for (qsizetype j = i + 1; j < palette.count(); ++j)
                EXPECT_FALSE(palette.field(i)->geometry().intersects(palette.field(j)->geometry())) << i << " " << j;
        }
        EXPECT_EQ(palette.height(), palette.layoutHeight());
    }
    // The loop ended at width 5, less than one cell, where a single column must remain and the
    // second token starts the second row.
    EXPECT_EQ(palette.field(1)->y(), cell.height() + 8) << "one column at the narrowest";
}

TEST(TokenPaletteTest, FewerTokensRemoveTheSurplusFieldsAndAClickAsksForTheToken)
{
    ComVantorel_FerloTokenPalette palette(ComVantorel_FerloFilenameFormatToken::archivedClassName());
    palette.prototype().resize(100, 20);
    palette.setColumns(3);
    palette.resize(400, 10);
    palette.setTokens(tokens(7));
    const QList<platform::ObjectPtr> two = tokens(2);
    palette.setTokens(two);
    EXPECT_EQ(palette.count(), 2);
    // Counted with no event loop in between, so surplus fields merely queued for deletion would
    // still be found here.
    EXPECT_EQ(palette.findChildren<ComVantorel_FerloTokenField*>().count(), 2);
    EXPECT_EQ(palette.layoutHeight(), 20);
    EXPECT_TRUE(palette.field(1)->isDragSource());
    EXPECT_EQ(palette.field(1)->accessibleName(), palette.field(1)->displayText());

    const std::unique_ptr<QMimeData> dragged = palette.field(1)->dragMimeData();
    ASSERT_TRUE(dragged);
    const QString classType = QStringLiteral("application/x-ComVantorel_FerloFilenameFormatTokenPboardType");
    EXPECT_EQ(dragged->formats(), (QStringList{classType, QStringLiteral("text/plain")}))
        << "a drag carries the class's type and plain text";

    palette.show();
    QSignalSpy activated(&palette, &ComVantorel_FerloTokenPalette::tokenActivated);
    QTest::mouseClick(palette.field(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(activated.count(), 1);
    // Compares pointers: the signal must hand out the very token given to setTokens, not an equal
    // copy.
    EXPECT_EQ(activated.at(0).at(0).value<platform::ObjectPtr>(), two.at(1));

    palette.setTokens({});
    EXPECT_EQ(palette.count(), 0);
    EXPECT_EQ(palette.layoutHeight(), 0);
}

} // namespace
