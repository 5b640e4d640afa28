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
// takes its size, font, frame and delegate. Fields go in rows of columns()
// from the top left; the first column starts at the left edge and the last
// ends at the right edge (the columns are spread over the width), and rows
// are lineSpacing() apart. One column stands at the left edge alone.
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
    int layoutHeight() const { return layoutHeight_; }
    // tile(), then the height the grid needs.
    void sizeToFit();
    QSize sizeHint() const override;

signals:
    void tokenActivated(const platform::ObjectPtr& token);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ComVantorel_FerloTokenField* makeField();

    std::unique_ptr<ComVantorel_FerloTokenField> prototype_;
    QList<ComVantorel_FerloTokenField*> fields_;
    int columns_ = 2;
    int lineSpacing_ = 0;
    int layoutHeight_ = 0;
};
