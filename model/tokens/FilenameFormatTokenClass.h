#pragma once

#include "model/tokens/FormatTokenClass.h"

// The class object of file-name tokens (ComVantorel_FerloFilenameFormatToken):
// the table of built-in file tokens, and the option bits' effect on literals,
// on tokens of other classes and on the whole result:
// - 0x10 (without 0x02): a "/" in a literal, or in the text of a token of
//   another class, becomes ":" (file-name tokens convert their own text);
// - 0x40: one leading "." of the whole result goes.
// The counter token's class derives from it and shares its table.
class ComVantorel_FerloFilenameFormatTokenClass : public ComVantorel_FerloFormatTokenClass {
public:
    QString className() const override;
    ComVantorel_FerloTokenTable* tokenTable() const override;
    QString formattedStringFromTokens(const platform::Array& pattern,
                                      ComVantorel_FerloFormatContext& context) const override;
    using ComVantorel_FerloFormatTokenClass::formattedStringFromTokens;
    QString formatToken(ComVantorel_FerloFormatToken& token, ComVantorel_FerloFormatContext& context) const override;
    QString formatNontoken(const platform::Value& element, ComVantorel_FerloFormatContext& context) const override;

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override;
};
