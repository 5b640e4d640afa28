#pragma once

#include "model/files/Folder.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;

// A folder and a name pattern that together name a destination for a file
// (the retarget action's destination). Archived as
// "ComVantorel_FerloAbstractFileSpecifier" with "folder" and "tokens".
class ComVantorel_FerloAbstractFileSpecifier final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAbstractFileSpecifier"); }

    ComVantorel_FerloAbstractFileSpecifier() = default;
    // The pattern is copied.
    ComVantorel_FerloAbstractFileSpecifier(const ComVantorel_FerloFolder::Ptr& folder, const platform::Array& tokens);

    const ComVantorel_FerloFolder::Ptr& folder() const { return folder_; }
    const platform::Array& tokens() const { return tokens_; }
    bool hasPattern() const { return !tokens_.isEmpty(); }
    bool isValid() const { return folder_ != nullptr; }

    // The folder's path (an abstract folder's concrete folder for this
    // file) joined with the pattern rendered as a relative path (options
    // 0x70), standardised: doubled separators, "." and ".." parts and a
    // trailing separator go. A null string without a folder.
    QString pathForFile(ComVantorel_FerloFileData& file) const;

    QString className() const override { return archivedClassName(); }
    // "<folder> <pattern>"
    QString description() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    ComVantorel_FerloFolder::Ptr folder_;
    platform::Array tokens_;
};
