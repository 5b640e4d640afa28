// The token palette: a grid of one-token drag sources spread over its width,
// for any number of columns (one included), sized to its rows.

#include "model/tokens/FilenameFormatToken.h"
#include "pane/tokens/TokenPalette.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
        {7, {0, 50, 100, 150, 200, 250, 300}, 1},
        {9, {0, 37, 74, 111, 148, 185, 222}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        ComVantorel_FerloTokenPalette palette(ComVantorel_FerloFilenameFormatToken::archivedClassName());
        palette.prototype().resize(100, 20);
        palette.setColumns(c.columns);
        palette.setLineSpacing(8);
        palette.resize(400, 10);
        palette.setTokens(tokens(7));
        ASSERT_EQ(palette.count(), 7);
        for (qsizetype i = 0; i < c.xs.count(); ++i)
            EXPECT_EQ(palette.field(i)->geometry(), QRect(c.xs.at(int(i)), 0, 100, 20)) << i;
        const int lastRow = c.rows - 1;
        EXPECT_EQ(palette.field(6)->y(), lastRow * 28);
        EXPECT_EQ(palette.layoutHeight(), lastRow * 8 + c.rows * 20);
        EXPECT_EQ(palette.height(), palette.layoutHeight());
    }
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
    EXPECT_EQ(activated.at(0).at(0).value<platform::ObjectPtr>(), two.at(1));

    palette.setTokens({});
    EXPECT_EQ(palette.count(), 0);
    EXPECT_EQ(palette.layoutHeight(), 0);
}

} // namespace
