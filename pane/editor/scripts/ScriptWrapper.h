#pragma once

#include <QString>

// The handler an OSA script's editor hides: the script is stored as the
// declaration of a handler whose first and last lines the editor does not
// show ("function ferloMatchFile(theFile, inputAttributes) {" ... "}" for
// JavaScript, "on ferloMatchFile(theFile, inputAttributes)" ... "end
// ferloMatchFile" for AppleScript), lines joined by a carriage return as
// scripts of the other platform are. No widgets: what the editor shows and
// where it selects an error are decided here.
class ComVantorel_FerloScriptWrapper {
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };

    ComVantorel_FerloScriptWrapper(QString languageName, QString handlerName);

    bool isAppleScript() const;
    QString firstLine() const;
    QString lastLine() const;
    // The body of a new script: "return true" for a condition, empty for an action.
    static QString defaultBody(bool isCriteria);

    // The whole source for an editor text.
    QString sourceWithBody(const QString& body) const;
    // What the editor shows of a stored source: the text between the first
    // and last lines (an AppleScript's older first line without input
    // attributes is understood too), one blank taken off each end, one level
    // of tab indentation removed. A source without its first or last line
    // is shown from its start or to its end, and that is logged.
    QString bodyOfSource(const QString& source) const;

    // An error range of the whole source moved into the editor's text of
    // `bodyLength` characters, clipped to it: an error in the hidden first
    // line selects from the text's start, one in the hidden last line ends
    // at the text's end.
    Range bodyRange(Range sourceRange, qsizetype bodyLength) const;

private:
    QString languageName_;
    QString handlerName_;
};
