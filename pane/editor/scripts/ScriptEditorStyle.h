#pragma once

#include <QIcon>

class QLabel;
class QPlainTextEdit;
class QString;

// What the two script editors share: a script view in the fixed-pitch font
// at the small size, without wrapping surprises (wrapped lines indent by
// four characters), error text in the palette's error colour, the token
// image of the attribute list's button, and bold words in instructions.
class ComVantorel_FerloScriptEditorStyle {
public:
    static void styleScriptView(QPlainTextEdit& view);
    static void styleErrorText(QLabel& label);
    // A disc with a token and its dot cut out, drawn in the text colour.
    static QIcon tokenImage();
    // `format` (with "%1", "%2" ...) with each of `words` in bold, HTML-escaped.
    static QString withBoldWords(const QString& format, const QStringList& words);
};
