#pragma once

#include "pane/tokens/PatternEditorController.h"

// Edits the inner pattern of a date token: date part tokens (year, month,
// day, ...) and literal text. Each part with more than one form has a menu
// of its forms in the edit field (the sample date written each way); the
// chosen form is the part's digit count, or its alternate letter.
//
// The name pattern editor opens it over the date token of its own field
// and stores the result into the token when the popover closes.
class ComVantorel_FerloDatePatternEditorController : public ComVantorel_FerloPatternEditorController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloDatePatternEditorController(QObject* parent = nullptr);

    const ComVantorel_FerloFormatTokenClass& tokenClass() const override;
    QString helpAnchorName() const override { return QStringLiteral("DatePatterns"); }

    bool allowsPathSeparator() const { return allowsPathSeparator_; }
    // Without path separators ":" is deleted from typed text with a beep.
    void setAllowsPathSeparator(bool allows);

    // The form menu of a date part in the edit field; null for a part with one form.
    QMenu* menuForToken(const platform::ObjectPtr& token, QWidget* parent);
    // Gives `token` the form `code` (a digit count; negative: the alternate
    // letter); the caret goes just after the token, or to the end when the
    // field no longer holds it.
    void selectDigitCount(const platform::ObjectPtr& token, qint64 code);

protected:
    QStringList dragTokenNames() const override;
    QWidget* makeView() override;
    void prepForWindow(QWidget* window, QWidget* sourceView) override;

private:
    bool allowsPathSeparator_ = false;
};
