#include "model/tokens/AbstractFileSpecifier.h"

#include "model/files/FileData.h"
#include "model/tokens/FilenameFormatToken.h"

#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QDir>

namespace {

const QString folderKey = QStringLiteral("folder");
const QString tokensKey = QStringLiteral("tokens");

} // namespace

ComVantorel_FerloAbstractFileSpecifier::ComVantorel_FerloAbstractFileSpecifier(const ComVantorel_FerloFolder::Ptr& folder,
                                                                               const platform::Array& tokens)
    : folder_(folder), tokens_(tokens.copy())
{
}

QString ComVantorel_FerloAbstractFileSpecifier::pathForFile(ComVantorel_FerloFileData& file) const
{
    if (!folder_)
        return QString();
    ComVantorel_FerloFolder::Ptr folder = folder_->isAbstractFolder() ? folder_->concreteFolderForFile(file) : folder_;
    const QString base = folder ? folder->path() : QString();
    if (!hasPattern())
        return base;
    const QString relative = ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(
        tokens_, file.shared_from_this(), ComVantorel_FerloFormatContext::SlashToColon
            | ComVantorel_FerloFormatContext::PathMode | ComVantorel_FerloFormatContext::NoLeadingDot);
    return QDir::cleanPath(base + QLatin1Char('/') + relative);
}

QString ComVantorel_FerloAbstractFileSpecifier::description() const
{
    return QStringLiteral("%1 %2").arg(folder_ ? folder_->description() : QStringLiteral("(null)"),
                                       platform::Value(tokens_).description());
}

void ComVantorel_FerloAbstractFileSpecifier::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (folder_)
        coder.encodeObject(folderKey, folder_);
    coder.encodeObject(tokensKey, tokens_);
}

bool ComVantorel_FerloAbstractFileSpecifier::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value folder = coder.decodeObjectOfClasses(folderKey, ComVantorel_FerloFolder::archiveClasses());
    const platform::Value tokens
        = coder.decodeObjectOfClasses(tokensKey, {ComVantorel_FerloFormatToken::archivedClassName()});
    if (coder.hasFailed())
        return false;
    if ((!folder.isNull() && !folder.as<ComVantorel_FerloFolder>()) || (!tokens.isNull() && !tokens.isArray())) {
        coder.failWithError({QString::fromLatin1(platform::keyedarchive::errorDomain),
                             platform::keyedarchive::errorCodeCorrupt,
                             QStringLiteral("A file specifier needs a folder and a list of pattern elements.")});
        return false;
    }
    folder_ = folder.as<ComVantorel_FerloFolder>();
    tokens_ = tokens.toArray();
    return true;
}
