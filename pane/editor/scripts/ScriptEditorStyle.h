#pragma once

#include <QCoreApplication>
#include <QIcon>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class QString;

// What the two script editors share: a script view in the fixed-pitch font
// at the small size, wrapping at its width, whose Tab moves the focus on as
// everywhere in the sheet; error text in red; the token image of the
// attribute list's button; and bold words in instructions.
class ComVantorel_FerloScriptEditorStyle {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloScriptEditorStyle)

public:
    static void styleScriptView(QPlainTextEdit& view);
    static void styleErrorText(QLabel& label);
    // The round "?" button that opens the editor's help.
    static QToolButton* makeHelpButton(QWidget* parent);
    // A disc with a token and its dot cut out, drawn in the text colour.
    static QIcon tokenImage();
    // `format` (with "%1", "%2" ...) with each of `words` in bold, HTML-escaped.
    static QString withBoldWords(const QString& format, const QStringList& words);
};
