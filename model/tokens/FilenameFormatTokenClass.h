#pragma once

#include "model/tokens/FormatTokenClass.h"

#include <memory>

class ComVantorel_FerloFileData;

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

    // formattedStringFromTokens with the file data `file` as value object:
    // the same text for every pattern, item and option. Each file-name token
    // whose text follows from a plain read of one of the file's names or
    // dates is written from that read straight into the one result
    // (ComVantorel_FerloFilenameFormatToken::appendPlainText); every other
    // token, and every literal, renders as formattedStringFromTokens renders it
    // (a literal never reads the value object, which is made only for a token
    // that needs it).
    QString formattedStringForFile(const platform::Array& pattern,
                                   const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64 options) const;

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override;
};
