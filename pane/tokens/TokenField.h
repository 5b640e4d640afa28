#pragma once

#include "pane/tokens/TokenFieldDelegate.h"
#include "platform/ui/TokenField.h"

// The token field of the rule editor: the pattern editors' edit fields, the
// drag tokens of the token palette and the pattern values of condition and
// action rows. It is the kit's token field with Ferlo's delegate for one
// token class, which stays in use unless another is set (a palette's fields
// share their prototype's). A pattern editor attached to the field gives
// that delegate its beep and custom tokens; it never replaces it.
class ComVantorel_FerloTokenField : public platform::ui::TokenField {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTokenField(const QString& tokenClassName, QWidget* parent = nullptr);

    // The field's own delegate, whether or not it is the one in use.
    ComVantorel_FerloTokenFieldDelegate& tokenDelegate() { return tokenDelegate_; }
    const QString& tokenClassName() const { return tokenDelegate_.tokenClassName(); }

private:
    ComVantorel_FerloTokenFieldDelegate tokenDelegate_;
};
