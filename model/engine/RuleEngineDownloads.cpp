// Download schemes: incomplete downloads, duplicate-named downloads and
// their originals, under the naming of browsers, the file manager and the
// system itself.

#include "model/engine/RuleEngine.h"

#include "model/files/ChromeDownloadFolder.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/FirefoxDownloadFolder.h"
#include "model/files/MailDownloadFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/String.h"
#include "model/files/TrashFolder.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

using Engine = ComVantorel_FerloRuleEngine;
using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

namespace {

const QString dupeOriginalNameKey = QStringLiteral("Dupe Original Name");
const QString dateDiffedKey = QStringLiteral("Date Diffed");
const QString dateAddedKey = QStringLiteral("Date Added");

bool matchesWhole(const QString& pattern, const QString& text)
{
    // Built once per pattern and then only read; a QRegularExpression is
    // safe to use from several threads.
    static const QRegularExpression dashNumber(QStringLiteral("\\A(?:.*-\\d+)\\z"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression parenNumber(QStringLiteral("\\A(?:.*\\(\\d+\\))\\z"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spaceParenNumber(QStringLiteral("\\A(?:.* \\(\\d+\\))\\z"),
                                                     QRegularExpression::CaseInsensitiveOption
                                                         | QRegularExpression::DotMatchesEverythingOption);
    if (pattern == QLatin1String("dash"))
        return dashNumber.match(text).hasMatch();
    if (pattern == QLatin1String("paren"))
        return parenNumber.match(text).hasMatch();
    return spaceParenNumber.match(text).hasMatch();
}

// Where the extension of a downloaded name begins: at a final ".tar.gz",
// ".tar.Z" or ".tar.bz2", else at the last "."; -1 without one.
qsizetype firefoxExtensionStart(const QString& name)
{
    for (const char* suffix : {".tar.gz", ".tar.Z", ".tar.bz2"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return name.size() - qsizetype(qstrlen(suffix));
    }
    return name.lastIndexOf(QLatin1Char('.'));
}

// `stem` cut at `cut`, with the extension from `extensionStart` appended
// unless the name ends with the "." itself.
QString joinStemAndExtension(const QString& name, const QString& stem, qsizetype cut, qsizetype extensionStart)
{
    QString original = stem.left(cut);
    if (extensionStart >= 0 && extensionStart < name.size() - 1)
        original += name.mid(extensionStart);
    return original;
}

bool itemExists(const QString& path)
{
    return pemmetThreadSafeManager().pemmetFileExistsAtPath(path);
}

QString directoryOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The candidate names stored in the record, converting an older single
// string in place; none when absent or of an unknown type.
std::optional<QStringList> storedCandidates(platform::Dictionary& record)
{
    const platform::Value stored = record.value(dupeOriginalNameKey);
    if (stored.isNull())
        return std::nullopt;
    if (stored.isString()) {
        platform::Array converted;
        if (!stored.toString().isEmpty())
            converted.append(stored.toString());
        record.setValue(dupeOriginalNameKey, converted);
        return stored.toString().isEmpty() ? QStringList() : QStringList{stored.toString()};
    }
    if (stored.isArray()) {
        QStringList names;
        for (const platform::Value& name : stored.toArray()) {
            if (name.isString() && !name.toString().isEmpty())
                names.append(name.toString());
        }
        return names;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Unknown dupe original name type for value: %1").arg(stored.description()));
    return std::nullopt;
}

std::optional<platform::Date> dateOf(const ComVantorel_FerloFileData::DatePtr& date)
{
    if (!date || date->isNullDate())
        return std::nullopt;
    return date->dateValue();
}

} // namespace

quint32 Engine::downloadSchemeForFolder(const ComVantorel_FerloFolder& folder, bool hasActiveRules)
{
    const quint32 active = hasActiveRules ? quint32(activeRulesBit) : 0u;
    if (&folder == ComVantorel_FerloFolder::trashFolder().get())
        return trashBit | active;
    const QString path = folder.path();
    const auto samePath = [&path](const ComVantorel_FerloFolder::Ptr& special) {
        return special && !path.isEmpty() && special->path() == path;
    };
    const bool safariOrMail = samePath(ComVantorel_FerloFolder::safariDownloadFolder())
                              || samePath(ComVantorel_FerloFolder::mailDownloadFolder());
    quint32 flags = active | (safariOrMail ? quint32(safariBit) : 0u);
    if (samePath(ComVantorel_FerloFolder::chromeDownloadFolder()))
        flags |= chromeBit;
    if (samePath(ComVantorel_FerloFolder::firefoxDownloadFolder()))
        flags |= firefoxBit;
    return flags;
}

bool Engine::isPartialDownload(const FilePtr& file, FilePtr* associatedFile, quint32 mode)
{
    const QString path = file->path();
    const QString name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    if ((mode & safariBit) && extension.compare(QLatin1String("download"), Qt::CaseInsensitive) == 0)
        return true;
    if ((mode & chromeBit) && extension.compare(QLatin1String("crdownload"), Qt::CaseInsensitive) == 0)
        return true;
    if (mode & firefoxBit) {
        const QString directory = directoryOf(path);
        if (extension.compare(QLatin1String("part"), Qt::CaseInsensitive) == 0) {
            const QString target = directory + QLatin1Char('/') + name.left(dot);
            if (associatedFile && itemExists(target))
                *associatedFile = ComVantorel_FerloFileData::fileDataWithPath(target);
            return true;
        }
        const QString part = path + QStringLiteral(".part");
        if (associatedFile && itemExists(part)) {
            *associatedFile = ComVantorel_FerloFileData::fileDataWithPath(part);
            return true;
        }
    }
    return name.startsWith(QLatin1String(".ARD_FT_"), Qt::CaseInsensitive);
}

QString Engine::_stripSafariDupeInfo(const QString& name)
{
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const QString stem = firstDot >= 0 ? name.left(firstDot) : name;
    if (!matchesWhole(QStringLiteral("dash"), stem))
        return QString();
    const qsizetype cut = stem.lastIndexOf(QLatin1Char('-'));
    if (cut < 0) {
        PemmetLog(QStringLiteral("Safari Huh?"));
        return QString();
    }
    return stem.left(cut) + (firstDot >= 0 ? name.mid(firstDot) : QString());
}

QString Engine::_stripFirefoxDupeInfo(const QString& name)
{
    const qsizetype extensionStart = firefoxExtensionStart(name);
    const QString stem = extensionStart >= 0 ? name.left(extensionStart) : name;
    if (!matchesWhole(QStringLiteral("paren"), stem))
        return QString();
    const qsizetype cut = stem.lastIndexOf(QLatin1Char('('));
    if (cut < 0) {
        PemmetLog(QStringLiteral("Firefox filename parse: Huh?"));
        return QString();
    }
    return joinStemAndExtension(name, stem, cut, extensionStart);
}

QString Engine::_stripOperaDupeInfo(const QString& name)
{
    const qsizetype extensionStart = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = extensionStart >= 0 ? name.left(extensionStart) : name;
    if (!matchesWhole(QStringLiteral("spaceparen"), stem))
        return QString();
    const qsizetype paren = stem.lastIndexOf(QLatin1Char('('));
    if (paren < 1 || stem.at(paren - 1) != QLatin1Char(' ')) {
        PemmetLog(QStringLiteral("Opera filename parse: Huh?"));
        return QString();
    }
    return joinStemAndExtension(name, stem, paren - 1, extensionStart);
}

QString Engine::_stripFinderDupeInfo(const QString& name)
{
    static const QRegularExpression finder(QStringLiteral("^(.*?)(( copy \\d+)|( copy)|( \\d+))$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!finder.isValid()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Could not create regex while handling Finder dupe info: %1")
                          .arg(finder.errorString()));
        return QString();
    }
    const QRegularExpressionMatch whole = finder.match(name);
    if (whole.hasMatch())
        return whole.captured(1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QRegularExpressionMatch stem = finder.match(name.left(dot));
    return stem.hasMatch() ? stem.captured(1) + name.mid(dot) : QString();
}

QString Engine::_stripFerloDupeInfo(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    if (!matchesWhole(QStringLiteral("dash"), base))
        return QString();
    const qsizetype cut = base.lastIndexOf(QLatin1Char('-'));
    if (cut < 0) {
        PemmetLog(QStringLiteral("Ferlo Huh?"));
        return QString();
    }
    return base.left(cut) + name.mid(base.size());
}

QStringList Engine::originalFilenamesForDupeFileName(const QString& name, quint32 scheme)
{
    QStringList names;
    const auto add = [&names](const QString& candidate) {
        if (!candidate.isNull() && !names.contains(candidate))
            names.append(candidate);
    };
    if (scheme & (firefoxBit | chromeBit))
        add(_stripFirefoxDupeInfo(name));
    if (scheme & safariBit)
        add(_stripSafariDupeInfo(name));
    if (scheme & finderNamesBit)
        add(_stripFinderDupeInfo(name));
    if (scheme & operaNamesBit)
        add(_stripOperaDupeInfo(name));
    if (scheme & systemNamesBit)
        add(_stripFerloDupeInfo(name));
    return names;
}

bool Engine::isPotentialDupe(const FilePtr& file, const FilePtr& parent, FilePtr* originalFile)
{
    std::optional<platform::Dictionary> record = file->ferloAttributes();
    if (!record)
        return false;
    const QString name = nameOf(file->path());
    std::optional<QStringList> names = storedCandidates(*record);
    if (!names) {
        names = originalFilenamesForDupeFileName(name, allNamingSchemes);
        platform::Array stored;
        for (const QString& candidate : *names)
            stored.append(candidate);
        record->setValue(dupeOriginalNameKey, stored);
        if (names->isEmpty())
            return false;
    }
    if (names->isEmpty())
        return false;
    if (pemmetDebugOn()) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        PemmetLog(QStringLiteral("DEBUG: Original names: %1").arg(names->join(QStringLiteral(", "))));
        PemmetLog(QStringLiteral("DEBUG: Candidate dupe: %1  extension: %2")
                      .arg(dot > 0 ? name.left(dot) : name, dot > 0 ? name.mid(dot + 1) : QString()));
    }
    // Never compared: the distant past, before any date the original can have.
    const bool wasDiffed = record->value(dateDiffedKey).isDate();
    const double diffed = wasDiffed ? record->value(dateDiffedKey).toDate().timeIntervalSinceReferenceDate() : 0.0;
    for (const QString& candidate : *names) {
        const QString candidatePath = parent->path() + QLatin1Char('/') + candidate;
        if (candidate.contains(QLatin1Char('/')) || candidate == name || !itemExists(candidatePath))
            continue;
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Candidate dupe found: %1 for file: %2").arg(candidate, name));
        const FilePtr original = parent->fileDataForDescendantAtURL(QUrl::fromLocalFile(candidatePath));
        const std::optional<platform::Date> modified = dateOf(original->modificationDate());
        const std::optional<platform::Date> added = dateOf(original->dateAdded());
        if (!wasDiffed || (modified && diffed < modified->timeIntervalSinceReferenceDate())
            || (added && diffed < added->timeIntervalSinceReferenceDate())) {
            if (originalFile)
                *originalFile = original;
            return true;
        }
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral(
                "DEBUG: File was previously diffed and file has not changed. No diff check needed."));
    }
    return false;
}
