#pragma once

#include "model/files/AliasedFolder.h"

#include <memory>

// A saved search used as a watched folder: a file with the extension
// "savedSearch" (see ComVantorel_PemmetSavedSearch for its format), whose
// contents are the search's current results. Follows its file like a
// concrete folder follows its directory (ComVantorel_FerloAliasedFolder), as
// long as the new name still ends in "savedSearch". Smart folders always
// register themselves, in source mode or not.
class ComVantorel_FerloSmartFolder : public ComVantorel_FerloAliasedFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloSmartFolder"); }

    // A folder for the saved-search file at `path`; none, with *error, when
    // no identifier can be made for it.
    static std::shared_ptr<ComVantorel_FerloSmartFolder> initWithPath(const QString& path,
                                                                      platform::Error* error = nullptr);
    static std::shared_ptr<ComVantorel_FerloSmartFolder> initWithAlias(
        const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error = nullptr);

    // For decoding.
    ComVantorel_FerloSmartFolder();
    ~ComVantorel_FerloSmartFolder() override;

    // Something named "*.savedSearch" is there, or the volume is not mounted.
    bool isValid() const override;
    bool isSchedulable() const override;
    bool isAccessible() const override;

    // The search's current results; none when the file cannot be read as a
    // saved search.
    std::optional<QStringList> contents() const override;

    QString className() const override { return archivedClassName(); }

protected:
    QString placeIcon() const override { return QStringLiteral("folder-saved-search"); }
    bool shouldFollow(const QString& currentPath, bool aliasInaccessible) const override;
    bool holdsSuitablePlace(const QString& path) const override;
    bool alwaysRegisters() const override { return true; }
    bool isSameKind(const ComVantorel_FerloFolder& other) const override;
};
