/*
 * Turns rule sets into file bytes and back, and reports failures through an optional error
 * pointer. For writing, archiveData makes the keyed archive, fileData puts the header in front of
 * it, and write stores the bytes. For reading, read and readAtPath fetch the bytes and hand them
 * to decode, which checks the header before it unarchives anything and then compares the two
 * versions. Exports skip the header, so decode later reports them as dirty. No state is kept
 * between calls.
 */
#include "model/rules/RulesFile.h"

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"

#include "pemmet/Logging.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/files/NativePath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// A SHA-256 digest is 32 bytes long, which with the 4-byte magic and the 4-byte version makes up
// the 40 of headerLength.
QByteArray digestOf(const QByteArray& archive)
{
    return QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
}

} // namespace

bool ComVantorel_FerloRulesFile::createFolderFor(const QString& path, platform::Error* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath only answers true or false, so the cause is taken from errno. Clearing it first keeps
    // a stale value of an earlier call from being reported; if it is still 0 after a failure,
    // EACCES stands in.
    errno = 0;
    if (QDir().mkpath(folder))
        return true;
    return platform::fail(error, platform::posixError(errno ? errno : EACCES,
                                                      QStringLiteral("Could not create the folder %1").arg(folder)));
}

platform::Error ComVantorel_FerloRulesFile::error(long long code, const QString& description)
{
    return {errorDomain, code, description};
}

QString ComVantorel_FerloRulesFile::supportPathForFolder(const ComVantorel_FerloFolder& folder,
                                                        const QString& extension)
{
    // The identifier becomes a file name: it must be one name, never a path.
    const QString identifier = folder.identifier();
    // Callers must expect the empty string; write() refuses it as a path, so a folder without a
    // usable identifier ends in an error.
    if (identifier.isEmpty() || !platform::NativePath::isSingleComponent(platform::NativePath::encode(identifier)))
        return QString();
    return ComVantorel_FerloCommon::ferloApplicationSupportPath() + QLatin1Char('/') + identifier + QLatin1Char('.')
        + extension;
}

QString ComVantorel_FerloRulesFile::pathForFolder(const ComVantorel_FerloFolder& folder)
{
    return supportPathForFolder(folder, fileExtension);
}

QByteArray ComVantorel_FerloRulesFile::archiveData(const ComVantorel_FerloRuleSet& set, platform::Error* error,
                                                   References references)
{
    platform::Error archiveError;
    QByteArray archive;
    platform::Dictionary context;
    // The key is added only for host-independent output; for local references the context stays
    // empty.
    if (references == References::hostIndependent)
        context.setValue(platform::KeyedArchiver::hostIndependentContextKey, true);
    try {
        // The set must be owned by a shared_ptr. Otherwise shared_from_this() throws
        // std::bad_weak_ptr, which is caught below and becomes an archiving error, because this
        // line stands inside the try block.
        const auto object = std::const_pointer_cast<platform::Object>(set.shared_from_this());
        archive = platform::KeyedArchiver::archivedData(platform::Value(object), context, &archiveError);
    } catch (const platform::FerloException& exception) {
        archiveError.description = exception.reason();
    } catch (const std::exception& exception) {
        archiveError.description = QString::fromLocal8Bit(exception.what());
    }
    // An empty archive is the one sign of failure, whether the archiver returned it or an
    // exception left it so. Callers test for it in the same way.
    if (archive.isEmpty()) {
        platform::fail(error, ComVantorel_FerloRulesFile::error(archivingError, archiveError.description));
        return {};
    }
    return archive;
}

QByteArray ComVantorel_FerloRulesFile::fileData(const ComVantorel_FerloRuleSet& set, platform::Error* error,
                                                References references)
{
    const QByteArray archive = archiveData(set, error, references);
    if (archive.isEmpty())
        return {};
    QByteArray bytes;
    bytes.reserve(headerLength + archive.size());
    bytes += magic;
    char version[4];
    // Written in big-endian order whatever the machine: version 22 becomes the bytes 00 00 00 16.
    qToBigEndian<quint32>(quint32(ComVantorel_FerloRuleSet::currentArchiveVersion), version);
    // The length is passed explicitly because the number contains zero bytes, at which an append
    // of a plain C string would stop.
    bytes.append(version, sizeof version);
    bytes += digestOf(archive);
    bytes += archive;
    return bytes;
}

std::shared_ptr<ComVantorel_FerloRuleSet> ComVantorel_FerloRulesFile::read(const QString& path, bool* isDirty,
                                                                          platform::Error* error)
{
    if (isDirty)
        *isDirty = false;
    QByteArray bytes;
    platform::Error readError;
    if (!platform::AtomicFile::read(path, maxFileSize, &bytes, &readError)) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Error reading rules file %1: %2").arg(path, readError.description));
        platform::fail(error, readError);
        return nullptr;
    }
    return decode(bytes, path, isDirty, error);
}

std::shared_ptr<ComVantorel_FerloRuleSet> ComVantorel_FerloRulesFile::readAtPath(const QString& path, bool* isDirty,
                                                                                platform::Error* error,
                                                                                QByteArray* digest)
{
    if (isDirty)
        *isDirty = false;
    QByteArray bytes;
    platform::Error readError;
    // The path is looked at again only after the read has failed, to word the message; the error
    // keeps the code the read gave it.
    if (!platform::AtomicFile::readWithoutFollowingLink(path, maxFileSize, &bytes, &readError)) {
        const QFileInfo standing(path);
        // Links are tested first because isDir() follows them: a link to a folder would otherwise
        // be described as a folder.
        if (standing.isSymLink())
            readError.description = QStringLiteral("A link stands at %1 instead of a rules file.").arg(path);
        else if (standing.isDir())
            readError.description = QStringLiteral("A folder stands at %1 instead of a rules file.").arg(path);
        platform::fail(error, readError);
        return nullptr;
    }
    // Without this check an empty file would lack the magic and pass into decode as a bare
    // archive.
    if (bytes.isEmpty()) {
        platform::fail(error, ComVantorel_FerloRulesFile::error(
                                  undecodableError, QStringLiteral("The rules file %1 is empty.").arg(path)));
        return nullptr;
    }
    // Set before decoding, so the caller gets the digest even of a file whose rules turn out to be
    // unreadable. It stays untouched when the read fails or the file is empty.
    if (digest)
        *digest = contentDigest(bytes);
    return decode(bytes, path, isDirty, error);
}

std::shared_ptr<ComVantorel_FerloRuleSet> ComVantorel_FerloRulesFile::decode(const QByteArray& bytes,
                                                                            const QString& path, bool* isDirty,
                                                                            platform::Error* error)
{
    if (isDirty)
        *isDirty = false;
    // Stays 0 for a bare archive, which has no header version to compare at the end.
    quint32 version = 0;
    QByteArray archive = bytes;
    if (bytes.startsWith(magic)) {
        // The version and digest below are read at fixed offsets, so a shorter header must be
        // turned away first.
        if (bytes.size() < headerLength) {
            platform::fail(error, ComVantorel_FerloRulesFile::error(
                                      integrityError, QStringLiteral("Rules failed integrity check and are "
                                                                     "possibly corrupted.")));
            return nullptr;
        }
        version = qFromBigEndian<quint32>(bytes.constData() + magic.size());
        // Checked before the digest, so a file with version 23 is reported as too new even if its
        // digest would not match either.
        if (version >= firstUnreadableVersion) {
            platform::fail(error, ComVantorel_FerloRulesFile::error(
                                      laterVersionError,
                                      QStringLiteral("Rules are from a later version of Ferlo and cannot be read.")));
            return nullptr;
        }
        archive = bytes.mid(headerLength);
        // The stored digest fills bytes 8 to 39. It covers the archive alone, not the version in
        // front of it, which is compared separately once the set is decoded.
        if (digestOf(archive) != bytes.mid(8, headerLength - 8)) {
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Ruleset file failed integrity check. File possibly not fully synced."));
            platform::fail(error, ComVantorel_FerloRulesFile::error(
                                      integrityError,
                                      QStringLiteral("Rules failed integrity check and are possibly corrupted.")));
            return nullptr;
        }
    } else if (isDirty) {
        *isDirty = true;
    }

    ComVantorel_FerloRuleSet::registerClasses();
    platform::Error decodeError;
    platform::Value root;
    try {
        // A missing root is not a decoder failure: the value just stays empty and is reported
        // further down as a file without rules.
        platform::KeyedUnarchiver unarchiver(archive, {ComVantorel_FerloRuleSet::archivedClassName()});
        if (!unarchiver.hasFailed() && unarchiver.containsValue(QStringLiteral("root")))
            root = unarchiver.decodeObject(QStringLiteral("root"));
        if (unarchiver.hasFailed())
            decodeError = unarchiver.error();
    } catch (const platform::FerloException& exception) {
        decodeError.description = exception.reason();
    } catch (const std::exception& exception) {
        decodeError.description = QString::fromLocal8Bit(exception.what());
    }
    // For a bare archive *isDirty is already true here, so it means something only when a set is
    // returned.
    if (decodeError.isSet()) {
        PemmetLog(QStringLiteral("Caught exception while trying to unarchive rules from file %1: %2")
                      .arg(path, decodeError.description));
        PemmetLogLoadAddressForSymbol(QStringLiteral("Ferlo"), reinterpret_cast<const void*>(&decode));
        PemmetLogCallStack();
        platform::fail(error, ComVantorel_FerloRulesFile::error(undecodableError, decodeError.description));
        return nullptr;
    }
    auto set = root.as<ComVantorel_FerloRuleSet>();
    if (!set) {
        PemmetLog(QStringLiteral("Found empty rule archive."));
        platform::fail(error,
                       ComVantorel_FerloRulesFile::error(undecodableError, QStringLiteral("Rules file contained no rules.")));
        return nullptr;
    }
    // A header saying 22 over an archive that says 21 is refused, though its digest matches.
    if (version != 0 && version != set->originalArchiveVersion()) {
        platform::fail(error, ComVantorel_FerloRulesFile::error(
                                  undecodableError, QStringLiteral("Rule versions do not match internally. Rules may "
                                                                   "have been tampered with.")));
        return nullptr;
    }
    return set;
}

bool ComVantorel_FerloRulesFile::write(const QString& path, const QByteArray& bytes, platform::Error* error)
{
    if (path.isEmpty())
        return platform::fail(error, platform::posixError(ENOENT, QStringLiteral("No rules file path")));
    // The folder comes first; if it cannot be made, nothing is written and the error is the
    // folder's.
    return createFolderFor(path, error) && platform::AtomicFile::writeReplacingLink(path, bytes, error);
}

QByteArray ComVantorel_FerloRulesFile::contentDigest(const QByteArray& fileBytes)
{
    return digestOf(fileBytes);
}

QByteArray ComVantorel_FerloRulesFile::contentDigestAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat standing {};
    // Any lstat failure gives the empty result, not only a missing item.
    if (::lstat(name.constData(), &standing) != 0)
        return {};
    QByteArray bytes;
    // A regular file that is too large or unreadable falls through and is told apart by its
    // identity instead.
    if (S_ISREG(standing.st_mode) && platform::AtomicFile::readWithoutFollowingLink(path, maxFileSize, &bytes, nullptr))
        return contentDigest(bytes);
    // Not a rules file we can read: what names the item tells one from the next.
    QByteArray identity = QByteArray::number(quint64(standing.st_mode)) + ':' + QByteArray::number(quint64(standing.st_dev))
        + ':' + QByteArray::number(quint64(standing.st_ino)) + ':' + QByteArray::number(qint64(standing.st_size));
    // The link's target is added so that pointing it elsewhere changes the digest.
    if (S_ISLNK(standing.st_mode))
        identity += ':' + QFile::encodeName(QFileInfo(path).symLinkTarget());
    return contentDigest(identity);
}

bool ComVantorel_FerloRulesFile::exportRuleSet(const ComVantorel_FerloRuleSet& set, const QString& path,
                                               platform::Error* error)
{
    // Uses archiveData rather than fileData, so the export carries no header or digest.
    const QByteArray archive = archiveData(set, error, References::hostIndependent);
    return !archive.isEmpty() && write(path, archive, error);
}
