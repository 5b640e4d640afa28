#include "pane/editor/rows/VocabularyTexts.h"

#include <QCoreApplication>

namespace {

// The action kinds' texts of the vocabulary, as the translation tools see them.
const char* const vocabularyTexts[] = {
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Move"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "to folder:"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Trash duplicates"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "keep existing"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Copy"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Rename"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Sort into Subfolder"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Make Alias"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "in folder:"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Sync"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "with folder:"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Upload"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "to server:"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Set Color Label"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Add Tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Remove Tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Set Comment"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Add Keywords"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Add OpenMeta Tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Archive"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Unarchive"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Open"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "with:"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Reveal"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Show Notification"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Act on"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Run Shell Script"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Run JavaScript"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Run Rules on Folder Contents"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Continue Matching Rules"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Ignore"),
};

} // namespace

QString ComVantorel_FerloVocabularyTexts::translated(const QString& text)
{
    return text.isEmpty() ? text : QCoreApplication::translate(context, text.toUtf8().constData());
}

QStringList ComVantorel_FerloVocabularyTexts::listed()
{
    QStringList texts;
    for (const char* text : vocabularyTexts)
        texts.append(QString::fromUtf8(text));
    return texts;
}
