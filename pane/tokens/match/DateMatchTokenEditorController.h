#pragma once

#include "pane/tokens/match/MatchTokenEditorController.h"

class QCheckBox;

// Edits one custom date token: its name, whether it finds the date by
// itself ("Automatically detect the date", on for a new token), and, when
// it does not, the date parts and text that describe the date. While the
// date is detected the sub-pattern and the date parts are hidden and the
// sub-pattern does not count (no "(empty)" suffix). The popover grows
// before they appear, and they go before it shrinks (over
// Popover::resizeToContent's animation, at once with reduced motion and
// while it opens). A date part with more
// than one form has a menu of its forms in the sub-pattern.
class ComVantorel_FerloDateMatchTokenEditorController : public ComVantorel_FerloMatchTokenEditorController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloDateMatchTokenEditorController(QObject* parent = nullptr);

    const ComVantorel_FerloFormatTokenClass& tokenClass() const override;
    QString helpAnchorName() const override { return QStringLiteral("CustomDateAttributes"); }
    // Made on the first run; null before.
    QCheckBox* autodetectCheckbox() const { return autodetect_; }
    // The form menu of a date part of the sub-pattern; null for a part with one form.
    QMenu* menuForPart(const platform::ObjectPtr& part, QWidget* parent);
    // Gives a date part of the sub-pattern the form `code` (a digit count;
    // negative: the alternate letter).
    void selectDigitCount(const platform::ObjectPtr& part, qint64 code);

protected:
    QStringList dragTokenNames() const override;
    // A date may stand after any text: the "anything" match token is offered too.
    bool acceptsAnythingToken() const override { return true; }
    QWidget* makeTopView() override;
    QWidget* makeView() override;
    bool subPatternEnabled() const override;
    MatchTokenPtr createToken(const QString& name, const platform::Array& subTokens) const override;
    void tokenShown(const MatchTokenPtr& token) override;

private:
    void syncAutodetect();
    // The sub-pattern, its date parts and their instruction: the view that
    // shows only while the date is not detected.
    QList<QWidget*> middleView() const;
    // The popover grows first (over its resize animation, unless motion is
    // reduced or it is not shown yet) and the parts appear once it has.
    void expandMiddleView();
    void revealMiddleView();
    // The parts go at once and the popover shrinks after them.
    void collapseMiddleView();
    static void retainRoom(QWidget* part, bool retain);

    QCheckBox* autodetect_ = nullptr;
    // Whether the middle view is (or is growing to be) shown; the layout
    // makes it shown.
    bool middleExpanded_ = true;
};
