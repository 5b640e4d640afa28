#pragma once

#include "pane/tokens/TokenFieldDelegate.h"
#include "platform/ui/TokenField.h"

// The token field of the rule editor: the pattern editors' edit fields and
// drag tokens, the fields of the token palette and the pattern values of
// condition and action rows. It is the kit's token field with Ferlo's
// delegate for one token class in use until another is set (the pattern
// editor sets itself while attached).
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
