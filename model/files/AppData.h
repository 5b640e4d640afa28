#pragma once

#include "platform/core/Error.h"
#include "platform/core/Object.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class ComVantorel_FerloDefaultAppData;
class ComVantorel_PemmetFileAlias;

// A reference to the application an action opens a file with. Applications
// here are desktop entries: a reference holds a file alias of the
// application's `.desktop` file (or of a program file chosen directly), so it
// keeps finding an entry that is renamed in place. The default reference
// (ComVantorel_FerloDefaultAppData) stands for whatever application the
// desktop opens the file with.
//
// What a reference tells about its application, and where it comes from:
//   bundle identifier   desktopId(), the desktop file id
//   application path    path(), the `.desktop` file (or program) path
//   display name        name(), the entry's Name
//   workspace icon      image(), an image reference (see ComVantorel_FerloCommon)
//   opening with it     commandLinesForPaths(), the argument vectors of its Exec line
//
// Keyed coding: "alias" (a ComVantorel_PemmetFileAlias); the cached name is
// not archived. Decoding allows the alias class by itself, so callers list
// only this class among their allowed classes.
class ComVantorel_FerloAppData : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAppData"); }
    static inline const QString unknownAppName = QStringLiteral("Unknown App");
    // The image reference of an application whose entry names no icon, and of
    // a program file: the icon theme's generic program icon.
    static inline const QString genericApplicationImage = QStringLiteral("application-x-executable");

    // The default reference, made on first use; decoding one gives this very object.
    static std::shared_ptr<ComVantorel_FerloDefaultAppData> defaultAppData();

    // A reference to the application at `path` (a `.desktop` file or a program
    // file); none, with *error, when no alias can be made for it (nothing is there).
    static std::shared_ptr<ComVantorel_FerloAppData> appDataWithPath(const QString& path,
                                                                    platform::Error* error = nullptr);
    // A reference to the installed application with desktop file id `id`
    // ("org.gnome.eog.desktop"); none, with *error, when none is installed.
    static std::shared_ptr<ComVantorel_FerloAppData> appDataWithDesktopId(const QString& id,
                                                                         platform::Error* error = nullptr);

    // For decoding: a reference without an alias, which finds nothing.
    ComVantorel_FerloAppData() = default;

    // Where the application is now; "" when the alias no longer resolves.
    virtual QString path() const;
    // The cached name; when none is cached, the name of what `path` names is
    // cached and answered: a `.desktop` file's Name (localised), else its file
    // name without ".desktop", and a program file's file name (without a
    // final ".app", in any case). When that gives nothing, or with no path:
    // "Unknown App", not cached.
    virtual QString name() const;
    // The entry's Icon (an icon-theme name or a file path), else the generic
    // program icon; "" when there is no path.
    virtual QString image() const;
    // The name of the folder that holds the application ("applications").
    QString displayContext() const;
    virtual bool isValid() const;
    // The desktop file id of the entry: its path below an XDG "applications"
    // folder with "/" turned into "-", else its file name; "" for a program
    // file and when there is no path.
    QString desktopId() const;
    // The text the rule search matches: the name.
    QString ferloSearchText() const { return name(); }

    // The argument vectors that open `paths` with this application (one per
    // file or one for all, as its Exec line says; a program file gets all the
    // paths as arguments). Nothing is started. Empty, with *error, when the
    // application is gone or its entry cannot be read or has no usable Exec line.
    virtual QList<QStringList> commandLinesForPaths(const QStringList& paths, platform::Error* error = nullptr) const;

    QString className() const override { return archivedClassName(); }
    // Equal to another reference with the same non-empty path; the hash follows the path.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString nameForPath(const QString& path) const;

    std::shared_ptr<ComVantorel_PemmetFileAlias> alias_;
    mutable std::mutex nameMutex_;
    mutable QString name_;
};
