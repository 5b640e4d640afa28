#pragma once

#include <QString>
#include <QStringList>

// The texts of the rule vocabulary ("FilingRulesConfig.plist") that the
// action rows show: the kinds' names, their value labels and the titles of
// their options. They live in the vocabulary file, where the translation
// tools do not look, so they are listed here under the context
// "FilingRulesConfig" for the tools to find, and looked up under it.
class ComVantorel_FerloVocabularyTexts {
public:
    static constexpr const char* context = "FilingRulesConfig";

    // `text` in the user's language, or itself without a translation.
    static QString translated(const QString& text);
    // The texts listed for translation.
    static QStringList listed();
};
