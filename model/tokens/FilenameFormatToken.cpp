/*
 * Makes the tokens of name patterns and fits their rendered text for use in a file name or path.
 * Rendering takes the base class's text and then adjusts its leading dot and slashes according to
 * the option bits. appendPlainText takes the same steps directly on the output for values that can
 * be read plainly, so a change to the steps in one method must be made in the other too. Decoding
 * first restores the base fields, then fills in the rest from the attribute's description or the
 * table's prototype.
 */
#include "model/tokens/FilenameFormatToken.h"

#include "model/files/FileData.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatTokenClass.h"

#include "pemmet/Logging.h"
#include "pemmet/SpotlightInfo.h"

#include <algorithm>

using Filename = ComVantorel_FerloFilenameFormatToken;
using Subformat = ComVantorel_FerloSubformat;
using Context = ComVantorel_FerloFormatContext;
using Info = ComVantorel_PemmetSpotlightInfo;

const ComVantorel_FerloFormatTokenClass& Filename::formatClass()
{
    static const ComVantorel_FerloFilenameFormatTokenClass filenameClass;
    return filenameClass;
}

Filename::FilenameTokenPtr Filename::initWithName(const QString& name, const QString& displayValue)
{
    return newToken<Filename>(name, displayValue);
}

Filename::FilenameTokenPtr Filename::initWithSpotlightKey(const QString& attribute)
{
    auto token = initWithName(spotlightPrefix + attribute, Info::displayNameForAttribute(attribute).toLower());
    // An attribute without a description still gives a token; it just has no subformat assigned
    // here.
    if (const auto info = Info::infoForSpotlightAttribute(attribute))
        token->assignSubformatForNonstandardAttribute(*info);
    return token;
}

Filename::FilenameTokenPtr Filename::initWithBuiltInKey(const QString& key, const QString& displayValue)
{
    auto token = initWithName(builtInPrefix + key, displayValue);
    if (const auto info = ComVantorel_FerloFileData::infoForBuiltInAttribute(key))
        token->assignSubformatForNonstandardAttribute(*info);
    return token;
}

void Filename::assignSubformatForNonstandardAttribute(const Info& info)
{
    switch (info.type()) {
    case Info::Type::String: setSubformat(Subformat::string()); break;
    case Info::Type::Number: setSubformat(Subformat::number()); break;
    case Info::Type::Date: setSubformat(Subformat::tokens(ComVantorel_FerloDateFormatToken::formatClass())); break;
    case Info::Type::Boolean: break;
    default:
        PemmetLog(QStringLiteral("Unknown Spotlight attribute type: %1").arg(static_cast<unsigned long>(info.type())));
        setSubformat(Subformat::string());
        break;
    }
    // Wraps the subformat chosen above, so it must come after the switch: a multi-valued date
    // becomes a list of date parts. A boolean on a token without a subformat has nothing to wrap
    // and stays as it is.
    if (info.isMultivalued() && !subformat().isNone())
        setSubformat(Subformat::listOf(subformat()));
}

QString Filename::formattedStringWithContext(Context& context) const
{
    QString text = ComVantorel_FerloFormatToken::formattedStringWithContext(context);
    const QString ownName = name();
    // In path mode ".pdf" gives "pdf". This stands before the example check, so it applies with
    // both bits set.
    if (context.hasOption(Context::PathMode) && ownName == QLatin1String("extension") && text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    // The path separator leaves here with its slash intact; the replacement further down would
    // turn the folder level it stands for into a colon.
    if (context.hasOption(Context::ExampleRendering) || ownName == QLatin1String("pathSeparator"))
        return text;
    if (isPath_ && context.hasOption(Context::PathMode)) {
        // A relative or full path keeps its slashes as folder levels; a bare
        // folder name (alternate 0) stays as it is.
        if (alternateFormatIndex() > 0) {
            // Each end is checked by itself so that no slash is doubled: "Work/Invoices" becomes
            // "/Work/Invoices/", "/Work" gains only the last slash, and an empty text becomes a
            // single "/".
            if (!text.startsWith(QLatin1Char('/')))
                text.prepend(QLatin1Char('/'));
            if (!text.endsWith(QLatin1Char('/')))
                text.append(QLatin1Char('/'));
        }
    } else if (context.hasOption(Context::SlashToColon)) {
        text.replace(QLatin1Char('/'), QLatin1Char(':'));
    }
    return text;
}

bool Filename::appendPlainText(ComVantorel_FerloFileData& file, quint64 options, QString& out) const
{
    // Path tokens need the slash handling of the general rendering, which is not repeated here.
    if (isPath_)
        return false;
    // Marks where this token's text begins. The later steps must not touch what lies before it:
    // with "a/" already in the output and "x/y" appended, start is 2 and the result is "a/x:y".
    const qsizetype start = out.size();
    if (!appendPlainValueText(file, out))
        return false;
    // formattedStringWithContext's steps, on the text just appended.
    const QString ownName = name();
    // The value may be empty, so the size is checked before the character at start is read.
    if ((options & Context::PathMode) && ownName == QLatin1String("extension") && out.size() > start
        && out.at(start) == QLatin1Char('.'))
        out.remove(start, 1);
    if ((options & Context::ExampleRendering) || ownName == QLatin1String("pathSeparator"))
        return true;
    if (options & Context::SlashToColon)
        std::replace(out.begin() + start, out.end(), QChar(u'/'), QChar(u':'));
    return true;
}

QString Filename::formattedStringForFile(const platform::Array& pattern,
                                         const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64 options)
{
    // The cast holds because formatClass() returns the one static object of exactly this class.
    return static_cast<const ComVantorel_FerloFilenameFormatTokenClass&>(formatClass())
        .formattedStringForFile(pattern, file, options);
}

platform::ObjectPtr Filename::copy() const
{
    auto token = std::make_shared<Filename>();
    copyFilenameFieldsInto(*token);
    return token;
}

void Filename::copyFilenameFieldsInto(Filename& copy) const
{
    copyFieldsInto(copy);
    copy.isPath_ = isPath_;
}

bool Filename::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloFormatToken::initWithCoder(coder))
        return false;
    // Needs the name and display value the base class has just decoded.
    takeFilenameFields();
    return true;
}

void Filename::takeFilenameFields()
{
    const QString ownName = name();
    // Null, not merely empty, is the sign that the display value is missing. A token that has one
    // keeps it, and its subformat is not reassigned.
    if (ownDisplayValue().isNull()) {
        std::shared_ptr<const Info> info;
        if (ownName.startsWith(spotlightPrefix))
            info = Info::infoForSpotlightAttribute(ownName.mid(spotlightPrefix.size()));
        else if (ownName.startsWith(builtInPrefix))
            info = ComVantorel_FerloFileData::infoForBuiltInAttribute(ownName.mid(builtInPrefix.size()));
        if (info) {
            setDisplayValue(info->displayName().toLower());
            assignSubformatForNonstandardAttribute(*info);
        }
    }
    // tokenClass() is virtual, so a subclass is looked up in its own class's table. Without a
    // table or a file-name prototype of this name, isPath_ keeps its value.
    const ComVantorel_FerloTokenTable* table = tokenClass().tokenTable();
    if (const auto prototype = std::dynamic_pointer_cast<Filename>(table ? table->prototype(ownName) : nullptr))
        isPath_ = prototype->isPath_;
}
