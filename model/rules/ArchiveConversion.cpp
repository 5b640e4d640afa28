#include "model/rules/ArchiveConversion.h"

#include "model/rules/RuleConversion.h"
#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"

#include "model/files/Common.h"

#include "pemmet/Logging.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>

#include <functional>
#include <vector>

using Conversion = ComVantorel_FerloRuleConversion;

namespace {

struct Step {
    qint64 from;
    qint64 to;
    std::function<void(Conversion& conversion)> run;
};

// Steps in order; versions 10 and 11 share one, as do 12 and 13.
const std::vector<Step>& steps()
{
    static const std::vector<Step> table = {
        {0, 1, [](Conversion& c) { c.renameOldSelectors(); }},
        {1, 2, [](Conversion& c) { c.convertFileTypesAndEquality(); }},
        {2, 3, [](Conversion& c) { c.convertWildcardLikeToContains(); }},
        {3, 4, [](Conversion&) {}},
        {4, 5, [](Conversion& c) { c.convertSizeAndTypeKeyPaths(); }},
        {5, 6, [](Conversion& c) { c.copyPatternParameters(); }},
        {6, 7, [](Conversion& c) { c.copyRules(); }},
        {7, 8, [](Conversion& c) { c.convertKeywordsAndComments(); }},
        {8, 9, [](Conversion& c) { c.convertLikeToEqual(); }},
        {9, 10, [](Conversion& c) { c.convertDisplayNames(); }},
        {10, 12, [](Conversion& c) { c.renameActionOptions(); }},
        {11, 12, [](Conversion& c) { c.renameActionOptions(); }},
        {12, 14, [](Conversion& c) { c.convertSourcesAndLike(); }},
        {13, 14, [](Conversion& c) { c.convertSourcesAndLike(); }},
        {14, 15, [](Conversion& c) { c.convertDateValuesAndEmptyConditions(); }},
        {15, 16, [](Conversion& c) { c.convertTargetsAndListOperators(); }},
        {16, 17, [](Conversion& c) { c.splitReplacingTags(); }},
        {17, 18, [](Conversion& c) { c.convertScriptsAndFixCustomTokens(); }},
        {18, 19, [](Conversion& c) { c.convertTokensAndMediaActions(); }},
        {19, 20, [](Conversion& c) { c.widenScriptListSelections(); }},
        {20, 21, [](Conversion& c) { c.convertRankingConditions(); }},
        {21, 22, [](Conversion& c) { c.moveTargetsInsideNegations(); }},
    };
    return table;
}

platform::Error conversionError(const QString& description)
{
    return ComVantorel_FerloRulesFile::error(ComVantorel_FerloRulesFile::undecodableError, description);
}

} // namespace

QString ComVantorel_FerloArchiveConversion::backupFolderForVersion(qint64 version)
{
    return ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/backup v") + QString::number(version);
}

namespace {

enum class Copied { made, alreadyThere, failed };

// Copies `bytes` of the rules file `name` into the backup folder of
// `version`, atomically; an existing copy is the older one and is kept.
Copied copyIntoBackup(const QString& name, const QByteArray& bytes, qint64 version, platform::Error* error)
{
    const QString folder = ComVantorel_FerloArchiveConversion::backupFolderForVersion(version);
    errno = 0;
    if (!QDir().mkpath(folder)) {
        platform::fail(error, platform::posixError(errno ? errno : EACCES,
                                                   QStringLiteral("Could not create the folder %1").arg(folder)));
        PemmetLog(QStringLiteral("Could not create backup dir %1 for rules: %2").arg(folder, error ? error->description : QString()));
        return Copied::failed;
    }
    const QString target = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        platform::fail(error, platform::posixError(EEXIST, QStringLiteral("A backup copy already exists at %1").arg(target)));
        return Copied::alreadyThere;
    }
    if (!platform::AtomicFile::writeReplacingLink(target, bytes, error))
        return Copied::failed;
    return Copied::made;
}

} // namespace

void ComVantorel_FerloArchiveConversion::backupRules(qint64 version)
{
    const QString source = ComVantorel_FerloRuleSet::pathBeingRead();
    if (source.isEmpty())
        return;
    const QString name = QFileInfo(source).fileName();
    QByteArray bytes;
    platform::Error error;
    if (!platform::AtomicFile::read(source, ComVantorel_FerloRulesFile::maxFileSize, &bytes, &error)
        || copyIntoBackup(name, bytes, version, &error) != Copied::made)
        PemmetLog(QStringLiteral("Error backing up rules file %1: %2").arg(name, error.description));
}

bool ComVantorel_FerloArchiveConversion::backupBeforeOverwriting(const QString& path, quint64 versionRead,
                                                                 platform::Error* error)
{
    QByteArray bytes;
    platform::Error readError;
    // A link standing there is never read through: its target is not ours to keep.
    if (!platform::AtomicFile::readWithoutFollowingLink(path, ComVantorel_FerloRulesFile::maxFileSize, &bytes,
                                                        &readError))
        return true; // nothing there to keep (or nothing readable: the write reports it)
    const QByteArray& magic = ComVantorel_FerloRulesFile::magic;
    qint64 version = qint64(versionRead);
    if (bytes.startsWith(magic) && bytes.size() >= magic.size() + 4) {
        version = qFromBigEndian<quint32>(bytes.constData() + magic.size());
        if (version == ComVantorel_FerloRuleSet::currentArchiveVersion)
            return true;
    }
    platform::Error copyError;
    if (copyIntoBackup(QFileInfo(path).fileName(), bytes, version, &copyError) != Copied::failed)
        return true;
    PemmetLog(QStringLiteral("Error backing up rules file %1: %2").arg(QFileInfo(path).fileName(), copyError.description));
    return platform::fail(error, copyError);
}

bool ComVantorel_FerloArchiveConversion::convert(ComVantorel_FerloRuleSet& set, platform::Error* error)
{
    qint64 version = set.archiveVersion().value_or(0);
    if (version == ComVantorel_FerloRuleSet::currentArchiveVersion)
        return true;
    if (version > ComVantorel_FerloRuleSet::currentArchiveVersion)
        return platform::fail(error, ComVantorel_FerloRulesFile::error(
                                         ComVantorel_FerloRulesFile::laterVersionError,
                                         QStringLiteral("Rules are from a later version of Ferlo and cannot be read.")));
    if (version < 0)
        return platform::fail(error, conversionError(QStringLiteral("The rules carry the unknown version %1.").arg(version)));

    Conversion conversion(set);
    for (const Step& step : steps()) {
        if (step.from != version)
            continue;
        if (pemmetDebugOn() && (step.from <= 6 || step.from == 8))
            PemmetLog(QStringLiteral("DEBUG: Version %1 file format. Converting.").arg(step.from));
        conversion.setLogsRewrites(step.from == 1 || step.from == 2 || step.from == 4 || step.from == 7 || step.from == 8);
        step.run(conversion);
        version = step.to;
        set.setArchiveVersion(version);
        set.dirty();
    }
    if (conversion.rankingConversionFailed())
        platform::NotificationCenter::defaultCenter().post(conversionWarningNotification, set.shared_from_this());
    return true;
}
