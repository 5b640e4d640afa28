#pragma once

#include "pane/tokens/TokenField.h"
#include "platform/core/Value.h"

#include <QList>
#include <QWidget>

#include <memory>

// A grid of one-token drag sources, one per token, that the pattern editors
// offer for the rule's custom tokens: a click on a field asks for its token
// to be inserted (tokenActivated), a drag carries it.
//
// Fields are made from a prototype field that is never shown: every field
// takes its font, frame and delegate. The grid is laid out from the chips
// as they are drawn (the font and style the program runs with, at any
// scale): every cell is as wide as the widest chip and as high as the
// tallest, and never smaller than the prototype. Fields go in rows of columns() from the top left; the first
// column starts at the left edge and the last ends at the right edge (the
// columns are spread over the width), and rows are lineSpacing() apart.
// The palette asks for the width all columns need, so that no chip is
// drawn over another; given less, it takes fewer columns and more rows.
class ComVantorel_FerloTokenPalette : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTokenPalette(const QString& tokenClassName, QWidget* parent = nullptr);
    ~ComVantorel_FerloTokenPalette() override;

    ComVantorel_FerloTokenField& prototype() { return *prototype_; }
    int columns() const { return columns_; }
    // At least one.
    void setColumns(int columns);
    int lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(int spacing) { lineSpacing_ = std::max(0, spacing); }

    // Holds exactly `count` fields: missing ones are made from the prototype, surplus ones go.
    void setCount(qsizetype count);
    qsizetype count() const { return fields_.count(); }
    ComVantorel_FerloTokenField* field(qsizetype index) const { return fields_.value(index); }
    // One field per token, with the token's help text as tool tip; then sizeToFit().
    void setTokens(const QList<platform::ObjectPtr>& tokens);

    // Places the fields (see the class comment) and records layoutHeight().
    void tile();
    // The size of every field: the widest chip's, the tallest's.
    QSize cellSize() const;
    int layoutHeight() const { return layoutHeight_; }
    // tile(), then the height the grid needs.
    void sizeToFit();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tokenActivated(const platform::ObjectPtr& token);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ComVantorel_FerloTokenField* makeField();
    // How many columns of `cellWidth` fit in `width` (at least one, at most columns()).
    int columnsFor(int width, int cellWidth) const;
    int heightFor(int columns, int cellHeight) const;

    std::unique_ptr<ComVantorel_FerloTokenField> prototype_;
    QList<ComVantorel_FerloTokenField*> fields_;
    int columns_ = 2;
    int lineSpacing_ = 0;
    int layoutHeight_ = 0;
};
