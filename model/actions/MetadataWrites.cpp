/*
 * Turns action parameters into lists of strings, tag tokens or tag names, and writes such lists
 * through a writer the caller supplies. writeList merges or replaces, then either sets the changed
 * flag or hands the error to reportRefusedWrite, which callers with a write of their own can use
 * directly.
 */
#include "model/actions/MetadataWrites.h"

#include "model/files/FileData.h"
#include "model/tokens/DynamicTagToken.h"

#include "pemmet/Logging.h"

using Writes = ComVantorel_FerloMetadataWrites;

QStringList Writes::addedTo(const QStringList& current, const QStringList& wanted)
{
    QStringList result = current;
    // Compared with current, not with the growing result: [a] plus [b, b, a] gives [a, b, b].
    for (const QString& item : wanted)
        if (!current.contains(item))
            result.append(item);
    return result;
}

QStringList Writes::strings(const platform::Value& parameter)
{
    QStringList result;
    for (const platform::Value& element : parameter.toArray())
        if (element.isString())
            result.append(element.toString());
    return result;
}

QList<platform::ObjectPtr> Writes::tagTokens(const platform::Value& parameter)
{
    QList<platform::ObjectPtr> tokens;
    for (const platform::Value& element : parameter.toArray())
        if (const auto token = element.as<ComVantorel_FerloDynamicTagToken>())
            tokens.append(token);
    return tokens;
}

QStringList Writes::tagNames(const platform::Array& parameter, const FilePtr& file)
{
    QStringList names;
    for (const platform::Value& element : parameter) {
        // Starts empty for each element, so one that is neither token nor string is dropped below.
        QString name;
        if (element.as<ComVantorel_FerloDynamicTagToken>())
            name = ComVantorel_FerloDynamicTagToken::formattedStringFromTokens(platform::Array{element},
                                                                               platform::Value(file), 0);
        else if (element.isString())
            name = element.toString();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool Writes::reportRefusedWrite(const FilePtr& file, const platform::Error& error, const char* title,
                                const char* descriptionFormat, platform::Dictionary* runDictionary)
{
    // The platform's own description goes to the log here; the event gets only the title and
    // format.
    PemmetLog(QStringLiteral("%1 (%2): %3").arg(QString::fromUtf8(title), file->path(), error.description));
    file->setLastError(error);
    return ComVantorel_FerloAction::reportFileError(title, descriptionFormat, file, runDictionary);
}

bool Writes::writeList(const FilePtr& file, const QStringList& current, const QStringList& wanted, bool replace,
                       const ListWriter& write, const char* title, const char* descriptionFormat,
                       platform::Dictionary* runDictionary)
{
    // Order counts: [a, b] against [b, a] is written. Without replace the write takes place even
    // when nothing is added, and the changed flag is then set too.
    if (replace && current == wanted)
        return true;
    platform::Error error;
    if (!write(replace ? wanted : addedTo(current, wanted), &error))
        return reportRefusedWrite(file, error, title, descriptionFormat, runDictionary);
    ComVantorel_FerloAction::setRunFlag(runDictionary, ComVantorel_FerloAction::fileChangedKey);
    return true;
}
