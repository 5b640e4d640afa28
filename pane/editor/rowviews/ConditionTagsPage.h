#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class ComVantorel_FerloRowTagField;

// The "Tags" page: the tag field, without dynamic tags (a condition
// compares tag names, and a dynamic tag has none to compare).
class ComVantorel_FerloConditionTagsPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionTagsPage)

public:
    static inline const QString name = QStringLiteral("Tags");

    explicit ComVantorel_FerloConditionTagsPage(State& state, QWidget* parent = nullptr);

    ComVantorel_FerloRowTagField* field() const { return field_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    ComVantorel_FerloRowTagField* field_;
};
