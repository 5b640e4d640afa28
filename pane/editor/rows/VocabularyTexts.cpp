/*
 * Marks the source texts of the rule vocabulary so that Qt's translation tools can extract them,
 * and looks texts up at run time. The macros around the literals leave the plain source text
 * behind, so the tables hold untranslated words, and listed() is what reads them. The two lookups
 * do not consult the tables: they hand the text they are given to the installed translators under
 * the shared context, and a text without a translation comes back as it was. File kinds have a
 * lookup of their own because their entries carry a disambiguation.
 */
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

// The conditions' texts: the attributes' names, the operators' names and the
// named values the operators offer (rankings and the dates to compare with;
// dates named after attributes are listed with those).
const char* const conditionTexts[] = {
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Name"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Name without extension"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Extension"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Kind"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Added"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Created"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Modified"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Last Opened"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Last Matched"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Date Taken"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Current Time"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Size"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Number of Items"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Subfolder Depth"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Color Label"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Comment"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Keywords"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "OpenMeta Tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Source URL"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Source URLs"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Contents"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Enclosing Folder"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Hidden"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Alias"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "Shell Script"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "JavaScript"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is false"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is true"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is among the"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "did change"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is greater than"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is less than"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is not"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "contains"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "does not contain"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "matches"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is after"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is before"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is in the last"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is in the next"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is not set"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is set"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is empty"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is not empty"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "is not in the last"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "passes"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "starts with"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "does not match"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "ends with"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has no tags"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has any tag"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has a tag matching"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "domain is"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "domain is not"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has a domain of"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has an item containing"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "has an item matching"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "largest"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "smallest"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "today"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "latest"),
    QT_TRANSLATE_NOOP("FilingRulesConfig", "earliest"),
};

// The names of file kinds the "kind" operators offer, told apart from the
// same words used for actions (the kind "Archive" is no verb).
const ComVantorel_FerloVocabularyTexts::KindName kindNames[] = {
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Folder", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Application", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Archive", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Audio", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Document", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Image", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Movie", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "PDF", "file kind"),
    QT_TRANSLATE_NOOP3("FilingRulesConfig", "Text", "file kind"),
};

} // namespace

// The source text itself is the key, so it has to match a listed literal to the letter, case and
// trailing colon included: "to folder:" is an entry, "to folder" would be another key. Action,
// option and condition texts belong here, as they are listed without a disambiguation; a file
// kind's name goes to translatedKindName().
QString ComVantorel_FerloVocabularyTexts::translated(const QString& text)
{
    // An empty or null text goes back as it came and never reaches the translators. The UTF-8
    // bytes are a temporary that lasts until the end of this statement, which covers the call; a
    // pointer to them must not be kept any longer.
    return text.isEmpty() ? text : QCoreApplication::translate(context, text.toUtf8().constData());
}

// Works as translated() does, but the disambiguation becomes part of the key. The action "Archive"
// and the kind "Archive" are therefore two entries, and a language can use a verb for the one and
// a noun for the other.
QString ComVantorel_FerloVocabularyTexts::translatedKindName(const QString& text)
{
    // The last argument has to equal the comment written in the kindNames entries, because the
    // tools store that literal along with the text. Changing only one of the two would cut the
    // kinds off from their translations.
    return text.isEmpty() ? text
                          : QCoreApplication::translate(context, text.toUtf8().constData(), kindDisambiguation);
}

// Gives the source texts, whatever language the program runs in. They come in the order of the
// tables: action texts, condition texts, file kinds. Duplicates stay in: "Archive" appears twice,
// once as an action and once as a kind, and the two look the same because the disambiguation is
// not carried over.
QStringList ComVantorel_FerloVocabularyTexts::listed()
{
    QStringList texts;
    // The loops take each array's length from its initialiser, so a text added to a table is
    // listed without a count to adjust.
    for (const char* text : vocabularyTexts)
        texts.append(QString::fromUtf8(text));
    for (const char* text : conditionTexts)
        texts.append(QString::fromUtf8(text));
    // QT_TRANSLATE_NOOP3 leaves a braced pair of source and comment, which fills a KindName in
    // that order; only the source goes into the list.
    for (const KindName& name : kindNames)
        texts.append(QString::fromUtf8(name.source));
    return texts;
}
