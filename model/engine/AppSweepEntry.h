#pragma once

#include "model/files/FileItem.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// One item that app sweep found for a piece of software: a support file or
// folder, a login item (an XDG autostart entry) or a launchd job (a systemd
// user unit). The support-file search makes them, the worker sends them to
// the helper's app-sweep server, and the helper lists them and removes the
// ones the user keeps checked.
//
// Entries cross from the worker to the helper by copy, as an `a{sv}` of
// "path" (s), "type" (t) and "suggested" (b) (see toWire/fromWire), or as a
// keyed archive with the coding keys "path" and "type". Neither carries
// doUninstall: an entry that arrives starts unchosen.
//
// `suggested` says whether the window should offer the entry checked. Only
// matches by a name that many programs share (see SupportFileSearch) are
// offered unchecked; the archive leaves the flag out and decodes it as YES.
class ComVantorel_FerloAppSweepEntry final : public platform::Object, public ComVantorel_FerloFileItem {
public:
    enum Type : quint64 { File = 0, LoginItem = 1, LaunchdJob = 2 };

    static QString archivedClassName() { return QStringLiteral("FerloAppSweepEntry"); }
    static void registerClass();

    ComVantorel_FerloAppSweepEntry() = default;
    ComVantorel_FerloAppSweepEntry(QString path, quint64 type) : path_(std::move(path)), type_(type) {}
    static std::shared_ptr<ComVantorel_FerloAppSweepEntry> appSweepEntryWithPath(const QString& path, quint64 type);

    QString path() const override { return path_; }
    quint64 type() const { return type_; }
    bool doUninstall() const { return doUninstall_; }
    void setDoUninstall(bool doUninstall) { doUninstall_ = doUninstall; }
    bool suggested() const { return suggested_; }
    void setSuggested(bool suggested) { suggested_ = suggested; }

    // Orders by path, code unit by code unit: case-sensitive, upper-case
    // letters before lower-case ones, never locale-aware.
    int compare(const ComVantorel_FerloAppSweepEntry& other) const;

    // The last path component.
    QString displayName() const override;
    // "Login Items ▸ <name>" for a login item, else the path with "~" for home.
    QString displayPath() const override;
    // Where the item is, to tell items of one name apart: "Login Items" for
    // a login item, else its folder with "~" for home.
    QString displayFolder() const;
    // "" for a login item, else the size of everything under the path as a
    // decimal number of bytes, or "-" when it cannot be measured.
    QString displaySize() const;
    // "user-identity" for a login item, else the theme icon of the path's kind.
    QString icon() const override;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return displayPath(); }
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

    // The `a{sv}` form sent over D-Bus, and its validated reading: a path
    // must be absolute, clean UTF-8 text of at most maxPathLength units, and
    // the type one of the three above; anything else fails with `error`.
    static constexpr qsizetype maxPathLength = 4096;
    QVariantMap toWire() const;
    static std::shared_ptr<ComVantorel_FerloAppSweepEntry> fromWire(const platform::Dictionary& wire,
                                                                     platform::Error* error = nullptr);

private:
    QString path_;
    quint64 type_ = File;
    bool doUninstall_ = false;
    bool suggested_ = true;
};

using FerloAppSweepEntryPtr = std::shared_ptr<ComVantorel_FerloAppSweepEntry>;
