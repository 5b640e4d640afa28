#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;

// A file's kind and content types as a type condition tests them
// ("typeObject" of the file data, made anew on every read).
//
// isType answers whether the file is of a uniform type identifier (its type
// or one its type conforms to: "public.image" for a JPEG picture), or, for an
// argument "ferlokind:<kind>", whether the file's kind is exactly that text.
// Documents stored as archives (an OpenDocument or Office file is a zip
// archive underneath) are not archives: "public.archive" does not hold for a
// file that is also "public.content". A folder and a link are told from
// the file system when their types cannot be read.
//
// The proxy links to its file data weakly; copy() answers the proxy.
class ComVantorel_FerloFileContentTypeProxy final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFileContentTypeProxy"); }
    static inline const QString kindPrefix = QStringLiteral("ferlokind:");

    explicit ComVantorel_FerloFileContentTypeProxy(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);
    static std::shared_ptr<ComVantorel_FerloFileContentTypeProxy>
    initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData);

    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;

    // See the class comment. An argument that is not a string gives NO.
    // Reading the types may raise the file data's exceptions (except for
    // "public.folder" and "com.apple.alias-file", which then ask the file
    // system).
    bool isType(const platform::Value& type) const;
    // The file has no content types; YES when they cannot be read.
    bool ferloIsEmpty(const platform::Value& ignored = platform::Value()) const;
    // The file's kind category ("PDF", "Image", ...).
    QString ferloDisplayValue() const;

    QString className() const override { return archivedClassName(); }
    QString description() const override;
    platform::ObjectPtr copy() const override;

private:
    static bool isTypeIn(const QStringList& contentTypes, const QString& type);
    bool conformingTypeTest(ComVantorel_FerloFileData& file, const QString& type) const;

    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
};
