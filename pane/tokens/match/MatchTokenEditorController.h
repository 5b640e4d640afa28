#pragma once

#include "pane/tokens/match/MatchPatternEditorController.h"

#include <QString>

class QLineEdit;

// Edits one custom text token of a match pattern: its name above, its
// sub-pattern (what it matches) in the edit field. The value is one token:
// objectValue() builds a new custom token from the fields each time it is
// asked (a unique name: see ComVantorel_FerloCustomTokenName), and the match
// pattern editor applies it to the token it was opened on. Typing in the
// sub-pattern never makes or deletes custom tokens.
//
// The match pattern editor makes one of each kind and reuses it.
class ComVantorel_FerloMatchTokenEditorController : public ComVantorel_FerloMatchPatternEditorController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloMatchTokenEditorController(QObject* parent = nullptr);

    QString helpAnchorName() const override { return QStringLiteral("CustomTextAttributes"); }

    // A token (platform::ObjectPtr) in and out; anything but a custom token counts as none.
    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    // The token as the fields show it now, named without the uniqueness
    // rule: what the row shows while the editor is open.
    platform::ObjectPtr previewObjectValue() const;
    // The name the token gets, without prefix.
    QString validateName(bool unique) const;

    // Made on the first run; null before.
    QLineEdit* nameField() const { return nameField_; }

protected:
    bool handlesCustomTokens() const override { return false; }
    QStringList dragTokenNames() const override;
    QWidget* makeTopView() override;
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    // The popover points at the token in the pattern it was opened from
    // rather than covering that pattern.
    bool coversSourceField() const override { return false; }
    void prepForWindow(QWidget* window, QWidget* sourceView) override;
    // Whether the sub-pattern counts: a date token that detects its date has none.
    virtual bool subPatternEnabled() const { return true; }
    virtual MatchTokenPtr createToken(const QString& name, const platform::Array& subTokens) const;
    // After the fields show a new token (null: none).
    virtual void tokenShown(const MatchTokenPtr& token) { Q_UNUSED(token); }

private:
    MatchTokenPtr buildToken(bool unique) const;
    void showToken();

    QLineEdit* nameField_ = nullptr;
    MatchTokenPtr token_;
    QString originalName_;
};
