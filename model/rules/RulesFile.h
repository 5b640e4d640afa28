#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ComVantorel_FerloFolder;
class ComVantorel_FerloRuleSet;

// The bytes of a rules file, and their reading and writing.
//
// Layout: the magic "FRLR", the archive version as a big-endian 32-bit
// number (22), the SHA-256 digest of everything after byte 40, then the
// keyed archive whose root is the rule set. A file that does not begin with
// the magic is a bare archive (an older file, or an export): it is read as
// version 0 and reported as needing a rewrite. Every archive, with a header
// or not, is decoded against the rule set's allowed classes.
//
// Errors, in the "Ferlo" domain:
//   900 "Rules failed integrity check and are possibly corrupted." (digest
//       mismatch, or a header cut short: a file still being synced)
//   901 the decoder's reason (logged with the reader's load address and
//       the call stack); "Rules file contained no rules." for an
//       archive without a root; "Rule versions do not match internally.
//       Rules may have been tampered with." when the header's version is not
//       the archive's own; the conversion's reason for an archive version
//       it cannot convert (see ComVantorel_FerloArchiveConversion)
//   903 "Rules are from a later version of Ferlo and cannot be read."
//   904 archiving failed while writing
// A file that cannot be read at all answers the file system's own error.
class ComVantorel_FerloRulesFile {
public:
    static inline const QString errorDomain = QStringLiteral("Ferlo");
    enum ErrorCode : long long {
        integrityError = 900,
        undecodableError = 901,
        sharedFileUnreadableError = 902,
        laterVersionError = 903,
        archivingError = 904,
        localDatabaseSerializationError = 1234,
    };
    static inline const QByteArray magic = QByteArrayLiteral("FRLR");
    static constexpr qsizetype headerLength = 40;
    static constexpr quint32 firstUnreadableVersion = 23;
    // Larger files are refused unread (a rules file is a few hundred KiB).
    static constexpr qint64 maxFileSize = qint64(64) << 20;

    // The extension of rules files: a folder's own and exported ones alike.
    static inline const QString fileExtension = QStringLiteral("ferlorules");

    ComVantorel_FerloRulesFile() = delete;

    // The folder's own rules file ("<identifier>.ferlorules" in the
    // program's data folder); "" for a folder whose identifier cannot name a file.
    static QString pathForFolder(const ComVantorel_FerloFolder& folder);
    // "<identifier>.<extension>" in the program's data folder, or "".
    static QString supportPathForFolder(const ComVantorel_FerloFolder& folder, const QString& extension);

    // How file references (folders, scripts) in the rules are written: with
    // what names the item on this machine (a folder's own rules file), or
    // as another user or machine can read them (an export, a shared rules
    // file: no inode or volume identity, the home folder as "~").
    enum class References { local, hostIndependent };

    // The set as a bare keyed archive; empty with *error (904) on failure.
    static QByteArray archiveData(const ComVantorel_FerloRuleSet& set, platform::Error* error,
                                  References references = References::local);
    // The whole file: header, digest and archive; empty with *error (904) on failure.
    static QByteArray fileData(const ComVantorel_FerloRuleSet& set, platform::Error* error,
                               References references = References::local);

    // Reads the file at `path` (see above). *isDirty is set for a bare archive.
    static std::shared_ptr<ComVantorel_FerloRuleSet> read(const QString& path, bool* isDirty, platform::Error* error);
    // read() of the item that stands at `path` itself, for a file kept at a
    // path others write: a symbolic link there is refused, never followed,
    // and the errors say in words what stands there (a link, a folder, an
    // empty file) instead of the file system's bare code.
    // `digest`, when given, receives the contentDigest() of the bytes read.
    static std::shared_ptr<ComVantorel_FerloRuleSet> readAtPath(const QString& path, bool* isDirty,
                                                               platform::Error* error, QByteArray* digest = nullptr);
    // The same over bytes already read; `path` names the file in log lines.
    static std::shared_ptr<ComVantorel_FerloRuleSet> decode(const QByteArray& bytes, const QString& path,
                                                           bool* isDirty, platform::Error* error);

    // Makes the folder that holds `path`, with every folder above it.
    static bool createFolderFor(const QString& path, platform::Error* error);
    // Writes `bytes` to `path` atomically, making its folder first. The new
    // file takes the place of whatever stands at `path`: a symbolic link
    // there is replaced, never written through.
    static bool write(const QString& path, const QByteArray& bytes, platform::Error* error);
    // What a rules file holds, as a SHA-256 digest of all its bytes, header
    // or not: a watcher tells the writes it made itself from others' by it.
    static QByteArray contentDigest(const QByteArray& fileBytes);
    // The digest of what stands at `path`, a link not followed: of the
    // file's bytes for a regular file, of what names the item (its kind,
    // device, inode, link text) for anything else; empty when nothing is there.
    static QByteArray contentDigestAt(const QString& path);
    // Writes the set as an export (a bare, host-independent archive) to `path`, atomically.
    static bool exportRuleSet(const ComVantorel_FerloRuleSet& set, const QString& path, platform::Error* error);

    static platform::Error error(long long code, const QString& description);
};
