#pragma once

#include "model/files/SpecialFolder.h"
#include "platform/files/FileVersion.h"

#include <QJsonObject>

#include <memory>
#include <optional>

// The download folder of the Opera browser, from "download" /
// "default_directory" of its preferences file ($XDG_CONFIG_HOME/opera/
// Preferences, JSON). A value beginning with "{Users}" or "~" is taken below
// the home folder. The value is the path when it names an existing folder;
// otherwise the path is "" and the folder is invalid.
//
// The file is read again before each answer of path(), when it is another
// file than the one last read or was changed since (its device, inode,
// modification time and size differ); a reading that fails keeps the path
// found before and is not retried until the file changes. The file is
// bounded and parsed strictly (ComVantorel_FerloClientSettings).
//
// Available when Opera is installed and the first reading gives a path.
class ComVantorel_FerloOperaDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOperaDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("opera");
    // None when the folder is not available.
    static std::shared_ptr<ComVantorel_FerloOperaDownloadFolder> make();

    static QString preferencesPath(const ComVantorel_PemmetBrowserEnvironment& environment);
    // The download folder that `preferences` names, or "".
    static QString downloadFolder(const QJsonObject& preferences, const QString& home);

    // For decoding; the process's folder comes from operaDownloadFolder().
    ComVantorel_FerloOperaDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Opera Download Folder"); }
    QString path() const override;

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override;
    Ptr processFolder() const override { return operaDownloadFolder(); }

private:
    void readPreferences() const;

    mutable QString path_;
    mutable std::optional<platform::FileVersion> lastRead_;
};
