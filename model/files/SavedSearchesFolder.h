#pragma once

#include "model/files/SpecialFolder.h"

#include <memory>

// The folder that holds the user's saved searches (".savedSearch" files, our
// own format): "Saved Searches" in the system's Application Support folder
// ($XDG_DATA_HOME/Ferlo/Saved Searches), computed on every call. Always
// available; valid once the folder exists.
class ComVantorel_FerloSavedSearchesFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloSavedSearchesFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("savedSearches");
    static std::shared_ptr<ComVantorel_FerloSavedSearchesFolder> make();

    // For decoding; the process's folder comes from savedSearchesFolder().
    ComVantorel_FerloSavedSearchesFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Saved Searches"); }
    QString path() const override;

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("folder-saved-search"); }
    Ptr processFolder() const override { return savedSearchesFolder(); }
};
