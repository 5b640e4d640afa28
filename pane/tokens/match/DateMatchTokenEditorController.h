#pragma once

#include "pane/tokens/match/MatchTokenEditorController.h"

class QCheckBox;

// Edits one custom date token: its name, whether it finds the date by
// itself ("Automatically detect the date", on for a new token), and, when
// it does not, the date parts and text that describe the date. While the
// date is detected the sub-pattern and the date parts are hidden and the
// sub-pattern does not count (no "(empty)" suffix); the popover grows and
// shrinks with them (Popover::resizeToContent). A date part with more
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

    QCheckBox* autodetect_ = nullptr;
};
