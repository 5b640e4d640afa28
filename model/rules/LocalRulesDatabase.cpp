#include "model/rules/LocalRulesDatabase.h"

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

platform::Error damaged(const QString& path, const QString& why)
{
    return ComVantorel_FerloRulesFile::error(ComVantorel_FerloRulesFile::undecodableError,
                                             QStringLiteral("The local rules database %1 is damaged: %2").arg(path, why));
}

// Whether the entries the loader uses are of the kinds it expects.
bool isSound(const platform::Dictionary& database, QString* why)
{
    const auto kindIs = [&](const QString& key, bool (platform::Value::*test)() const) {
        const platform::Value& value = database.value(key);
        return value.isNull() || (value.*test)();
    };
    if (!kindIs(ComVantorel_FerloLocalRulesDatabase::rulesKey, &platform::Value::isDictionary)
        || !kindIs(ComVantorel_FerloLocalRulesDatabase::optionsKey, &platform::Value::isDictionary)
        || !kindIs(ComVantorel_FerloLocalRulesDatabase::lastSyncTimeKey, &platform::Value::isDate)
        || !kindIs(ComVantorel_FerloLocalRulesDatabase::rulesFileKey, &platform::Value::isData)) {
        *why = QStringLiteral("an entry holds a value of the wrong kind");
        return false;
    }
    for (const auto& [identifier, entry] : database.value(ComVantorel_FerloLocalRulesDatabase::rulesKey).toDictionary())
        if (!entry.isDictionary()) {
            *why = QStringLiteral("the switch of rule %1 is not a dictionary").arg(identifier);
            return false;
        }
    return true;
}

} // namespace

QString ComVantorel_FerloLocalRulesDatabase::pathForFolder(const ComVantorel_FerloFolder& folder)
{
    return ComVantorel_FerloRulesFile::supportPathForFolder(folder, QStringLiteral("ferlolocalrulesdb"));
}

std::optional<platform::Dictionary> ComVantorel_FerloLocalRulesDatabase::read(const ComVantorel_FerloFolder& folder,
                                                                              platform::Error* error)
{
    const QString path = pathForFolder(folder);
    if (path.isEmpty()) {
        platform::fail(error, platform::posixError(EINVAL, QStringLiteral("The folder has no usable identifier")));
        return std::nullopt;
    }
    QByteArray bytes;
    platform::Error readError;
    if (!platform::AtomicFile::read(path, maxFileSize, &bytes, &readError)) {
        if (readError.domain == QStringLiteral("NSPOSIXErrorDomain") && readError.code == ENOENT)
            return platform::Dictionary();
        platform::fail(error, readError);
        return std::nullopt;
    }
    platform::Error decodeError;
    const platform::Value root = platform::KeyedUnarchiver::unarchivedObject(
        bytes,
        {QStringLiteral("NSMutableDictionary"), QStringLiteral("ComVantorel_PemmetMeasurement"),
         QStringLiteral("ComVantorel_PemmetUnit"), QStringLiteral("NSDate"), QStringLiteral("NSData"),
         QStringLiteral("NSNumber")},
        &decodeError);
    QString why = decodeError.description;
    if (!root.isDictionary() || !isSound(root.toDictionary(), &why)) {
        platform::fail(error, damaged(path, why.isEmpty() ? QStringLiteral("it holds no dictionary") : why));
        return std::nullopt;
    }
    return root.toDictionary();
}

QByteArray ComVantorel_FerloLocalRulesDatabase::data(const ComVantorel_FerloRuleSet& set, platform::Error* error)
{
    platform::Dictionary switches;
    for (const ComVantorel_FerloRulePtr& rule : set.ruleList())
        switches.setValue(rule->identifierString(), platform::Dictionary{{activeKey, set.isRuleActive(*rule)}});
    platform::Dictionary database{{versionKey, 1}, {rulesKey, switches}};
    if (set.lastSyncTime())
        database.setValue(lastSyncTimeKey, *set.lastSyncTime());
    if (set.rulesFile()) {
        platform::Error bookmarkError;
        const QByteArray bookmark = set.rulesFile()->bookmarkData(&bookmarkError);
        if (bookmark.isEmpty()) {
            platform::fail(error, ComVantorel_FerloRulesFile::error(
                                      ComVantorel_FerloRulesFile::localDatabaseSerializationError,
                                      QStringLiteral("Error serializing rule data")));
            return {};
        }
        database.setValue(rulesFileKey, bookmark);
    }
    database.setValue(optionsKey, set.options());
    platform::Error archiveError;
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(database), &archiveError);
    if (bytes.isEmpty())
        platform::fail(error, ComVantorel_FerloRulesFile::error(
                                  ComVantorel_FerloRulesFile::localDatabaseSerializationError,
                                  QStringLiteral("Error serializing rule data")));
    return bytes;
}

bool ComVantorel_FerloLocalRulesDatabase::write(const ComVantorel_FerloRuleSet& set, platform::Error* error)
{
    const auto folder = set.folder();
    const QString path = folder ? pathForFolder(*folder) : QString();
    if (path.isEmpty())
        return platform::fail(error, platform::posixError(EINVAL, QStringLiteral("The rules have no folder to keep "
                                                                                 "their local database for")));
    platform::Error dataError;
    const QByteArray bytes = data(set, &dataError);
    if (bytes.isEmpty()) {
        PemmetLog(QStringLiteral("Error serializing local rule db for folder %1.").arg(folder->path()));
        return platform::fail(error, dataError);
    }
    platform::Error writeError;
    if (!ComVantorel_FerloRulesFile::write(path, bytes, &writeError)) {
        PemmetLog(QStringLiteral("Error writing out local rule db for folder %1: %2")
                      .arg(folder->displayName(), writeError.description));
        return platform::fail(error, writeError);
    }
    return true;
}

void ComVantorel_FerloLocalRulesDatabase::moveToTrash(const ComVantorel_FerloFolder& folder)
{
    const QString path = pathForFolder(folder);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!pemmetThreadSafeManager().pemmetRecyclePath(path))
        PemmetLog(QStringLiteral("Could not throw away local rule db file %1").arg(path));
}
