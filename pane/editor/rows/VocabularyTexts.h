#pragma once

#include <QString>
#include <QStringList>

// The texts of the rule vocabulary ("FilingRulesConfig.plist") that the rows
// show: the action kinds' names, their value labels and the titles of their
// options; the conditions' attribute and operator names and the values the
// operators name (rankings, dates, file kinds). They live in the vocabulary
// file, where the translation tools do not look, so they are listed here
// under the context "FilingRulesConfig" for the tools to find, and looked up
// under it.
class ComVantorel_FerloVocabularyTexts {
public:
    static constexpr const char* context = "FilingRulesConfig";
    // Tells a file kind's name from the same word meaning something else
    // (the kind "Archive" and the action "Archive").
    static constexpr const char* kindDisambiguation = "file kind";

    // A text listed with its disambiguation, as QT_TRANSLATE_NOOP3 gives it.
    struct KindName {
        const char* source;
        const char* comment;
    };

    // `text` in the user's language, or itself without a translation.
    static QString translated(const QString& text);
    // A file kind's name in the user's language, or itself.
    static QString translatedKindName(const QString& text);
    // The texts listed for translation.
    static QStringList listed();
};
