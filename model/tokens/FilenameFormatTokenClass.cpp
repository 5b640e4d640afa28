/*
 * Fills the table of built-in file tokens and renders whole name patterns. A pattern can be
 * rendered through the general route or, for a known file, through formattedStringForFile, which
 * lets each plain file-name token append its text directly and falls back to formatToken for the
 * others. Slashes are replaced piece by piece, because only the piece tells whether its slash is a
 * folder level, while the leading dot is removed from the finished text. The two routes must agree
 * in their results, so a rule added to one belongs in the other.
 */
#include "model/tokens/FilenameFormatTokenClass.h"

#include "model/files/FileData.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"

#include "platform/predicates/InterfaceCast.h"

#include <QCoreApplication>

#include <typeinfo>

using Filename = ComVantorel_FerloFilenameFormatToken;
using Subformat = ComVantorel_FerloSubformat;
using Context = ComVantorel_FerloFormatContext;

namespace {

// The context string must equal the one in the QT_TRANSLATE_NOOP marks below, since Qt finds a
// translation by context and source text together.
QString help(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloFilenameFormatToken", text);
}

// One built-in token as plain data. A null valueKey or the subformat None means that fill() leaves
// what the new token already has.
struct Row {
    const char* name;
    QString displayValue;
    const char* valueKey;
    enum { None, Text, Date } subformat;
    const char* label;
    const char* helpText;
};

// The built-in file tokens, in palette order.
void fill(ComVantorel_FerloTokenTable& table)
{
    const Row rows[] = {
        {"name", QStringLiteral("name"), "displayBasename", Row::Text, "Name",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The name of the item, not including the extension.")},
        {"extension", QStringLiteral("extension"), "displaySmartExtension", Row::Text, "Extension",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The file extension (the part after the last dot).")},
        {"kind", QStringLiteral("kind"), "kind", Row::Text, "Kind",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The kind of item.")},
        {"dateModified", QStringLiteral("date modified"), nullptr, Row::Date, "Date Last Modified",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The date the item was last modified.")},
        {"dateAdded", QStringLiteral("date added"), nullptr, Row::Date, "Date Added",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The date the item was added to the folder.")},
        {"dateCreated", QStringLiteral("date created"), nullptr, Row::Date, "Date Created",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The date the item was created.")},
        {"dateOpened", QStringLiteral("date opened"), "accessDate", Row::Date, "Date Last Opened",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The date the item was last opened.")},
        {"currentDate", QStringLiteral("current date"), nullptr, Row::Date, "Current Date",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken",
                           "The current date at the time when the file matches the rule.")},
        {"sourceDomain", QStringLiteral("domain"), nullptr, Row::None, "Source Domain",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The domain where this item was downloaded sent/from")},
        {"finderComment", QStringLiteral("comment"), nullptr, Row::None, "Comment",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "The Finder/Spotlight comment.")},
        {"sourceFolder", QStringLiteral("source folder"), nullptr, Row::None, "Source Folder",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken",
                           "The folder where this item resides. You can use this to replicate a folder structure.")},
        {"counter", QStringLiteral("#"), nullptr, Row::None, "Counter",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken",
                           "A numeric counter. Increases by one each time. Use it to number your files/folders.")},
        {"pathSeparator", QStringLiteral("\u25B8"), nullptr, Row::None, "Path Separator",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken", "Use this to create additional subfolders.")},
        {"other", QStringLiteral("other\u2026"), nullptr, Row::None, "Other\u2026",
         QT_TRANSLATE_NOOP("ComVantorel_FerloFilenameFormatToken",
                           "When dropped into your pattern, allows you to choose from any Spotlight attribute.")},
    };
    for (const Row& row : rows) {
        const QString name = QLatin1String(row.name);
        // Both branches are converted to the base pointer because the conditional operator needs a
        // common type for the two token classes.
        const ComVantorel_FerloFormatToken::TokenPtr token
            = name == QLatin1String("counter")
            ? ComVantorel_FerloFormatToken::TokenPtr(ComVantorel_FerloCounterFormatToken::initWithName(name, row.displayValue))
            : ComVantorel_FerloFormatToken::TokenPtr(Filename::initWithName(name, row.displayValue));
        if (row.valueKey)
            token->setValueKey(QLatin1String(row.valueKey));
        if (row.subformat == Row::Text)
            token->setSubformat(Subformat::string());
        else if (row.subformat == Row::Date)
            token->setSubformat(Subformat::tokens(ComVantorel_FerloDateFormatToken::formatClass()));
        // Read as UTF-8 because the label of "other" ends in an ellipsis; read as Latin-1, its
        // three bytes would become three separate characters. The names are plain ASCII, so
        // Latin-1 is enough for them.
        token->setLabelText(QString::fromUtf8(row.label));
        // Translated while the table is being filled, which happens once, so a translator
        // installed afterwards does not change these texts.
        token->setHelpText(help(row.helpText));
        if (name == QLatin1String("sourceDomain")) {
            token->setAlternateFormat(QStringLiteral("downloads.example.com"), QStringLiteral("sourceDomain"), 0);
            token->setAlternateFormat(QStringLiteral("example.com"), QStringLiteral("baseSourceDomain"), 1);
            token->setAlternateFormat(QStringLiteral("example"), QStringLiteral("coreSourceDomain"), 2);
        } else if (name == QLatin1String("sourceFolder")) {
            // The last argument is the index that alternateFormatIndex() is tested against when a
            // path is rendered. In path mode, 1 and 2 get a slash at both ends and 0 stays a bare
            // folder name, so the order here cannot change without changing the rendering.
            token->setAlternateFormat(help("Use folder name only"), QStringLiteral("originalDirectoryName"), 0);
            token->setAlternateFormat(help("Use path from monitored folder"),
                                      QStringLiteral("originalDirectoryRelativeToWatchedFolder"), 1);
            token->setAlternateFormat(help("Use full path"), QStringLiteral("originalDirectory"), 2);
            // The cast holds because "counter" is the only row made as another class. The
            // prototype's flag is also where a decoded source folder token gets its isPath from.
            std::static_pointer_cast<Filename>(token)->setIsPath(true);
        }
        table.insert(name, token);
    }
}

// A name's longest length in UTF-16 units on the usual file systems, and more.
constexpr qsizetype roomForName = 256;

QString slashesToColons(QString text)
{
    return text.replace(QLatin1Char('/'), QLatin1Char(':'));
}

} // namespace

QString ComVantorel_FerloFilenameFormatTokenClass::className() const
{
    return Filename::archivedClassName();
}

ComVantorel_FerloTokenTable* ComVantorel_FerloFilenameFormatTokenClass::tokenTable() const
{
    // The static initialiser runs the lambda once, at the first request, and the pointer is set
    // only after fill() has finished. Nothing that fill() calls may ask for this table, as
    // re-entering the initialisation of a static is undefined behaviour.
    static ComVantorel_FerloTokenTable* const table = [] {
        static ComVantorel_FerloTokenTable filled;
        fill(filled);
        return &filled;
    }();
    return table;
}

const ComVantorel_FerloFormatTokenClass* ComVantorel_FerloFilenameFormatTokenClass::superclass() const
{
    return &ComVantorel_FerloFormatToken::formatClass();
}

QString ComVantorel_FerloFilenameFormatTokenClass::formattedStringFromTokens(const platform::Array& pattern,
                                                                             Context& context) const
{
    QString text = ComVantorel_FerloFormatTokenClass::formattedStringFromTokens(pattern, context);
    // Tested on the joined text, so it does not matter whether a literal or a token supplied the
    // dot. One dot is removed: ".profile" becomes "profile", and "..a" becomes ".a".
    if (context.hasOption(Context::NoLeadingDot) && text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    return text;
}

QString ComVantorel_FerloFilenameFormatTokenClass::formattedStringForFile(
    const platform::Array& pattern, const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64 options) const
{
    Context context;
    context.options = options;
    // A reference, not a copy: everything appended here is at once in the context, so a token
    // rendered by formatToken finds the text of the elements before it there.
    QString& text = context.accumulatedString;
    // Room for any file name at once, so that appending never moves the text.
    text.reserve(roomForName);
    for (const platform::Value& element : pattern) {
        // Elements without a token, such as literal strings, go through formatNontoken, which
        // replaces their slashes if the options ask for it.
        const auto token = ComVantorel_FerloFormatToken::tokenIn(element);
        if (!token) {
            text += formatNontoken(element, context);
            continue;
        }
        // Only the file-name token itself: a subclass renders its own way.
        const ComVantorel_FerloFormatToken& held = *token;
        // The order of the tests matters. A null file must stop the chain before it is
        // dereferenced, the exact type must be known before the cast, and appendPlainText comes
        // last because it writes to the text when it succeeds.
        const bool plain = file && typeid(held) == typeid(Filename)
            && static_cast<const Filename&>(held).appendPlainText(*file, options, text);
        // A refused plain read has left the text unchanged, so the general rendering can append
        // without repeating anything.
        if (!plain) {
            // The value object of the general rendering, made when first needed.
            if (context.value.isNull())
                context.value = platform::Value(file);
            text += formatToken(*token, context);
        }
    }
    // The same step as at the end of formattedStringFromTokens, which this route does not pass
    // through.
    if (context.hasOption(Context::NoLeadingDot) && text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    return text;
}

QString ComVantorel_FerloFilenameFormatTokenClass::formatToken(ComVantorel_FerloFormatToken& token,
                                                               Context& context) const
{
    const QString text = ComVantorel_FerloFormatTokenClass::formatToken(token, context);
    // File-name tokens have already dealt with their slashes in formattedStringWithContext.
    // Replacing again here would destroy the "/" of the path separator and the folder levels of a
    // path token, so only tokens of other classes are converted.
    if (context.hasOption(Context::SlashToColon) && !platform::interfaceOf<Filename>(&token))
        return slashesToColons(text);
    return text;
}

QString ComVantorel_FerloFilenameFormatTokenClass::formatNontoken(const platform::Value& element,
                                                                  Context& context) const
{
    const QString text = ComVantorel_FerloFormatTokenClass::formatNontoken(element, context);
    // A slash typed into the pattern is no folder level: "and/or" becomes "and:or", in path mode
    // too, as that bit is not looked at here. Examples for the editor show the text as typed.
    if (!context.hasOption(Context::ExampleRendering) && context.hasOption(Context::SlashToColon))
        return slashesToColons(text);
    return text;
}
