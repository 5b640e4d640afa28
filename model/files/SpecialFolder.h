#pragma once

#include "model/files/Folder.h"

#include "pemmet/BrowserEnvironment.h"

// What the special and abstract folders share: each class has one object per
// process (made by its factory on ComVantorel_FerloFolder), a constant
// identifier, a fixed display name and an icon of its own.
//
// Archived like any folder (the base keys), an archived special folder
// decodes to the process's object of its class. While a watched-folder list
// is read (source mode) that object takes the archived paused and polling
// flags, so a paused special folder stays paused in every program; a folder
// decoded elsewhere (the destination of an action) leaves the flags alone.
// Where the class's folder is not available (the client is not installed),
// it decodes to a ComVantorel_FerloUnavailableFolder that keeps what was
// archived.
class ComVantorel_FerloSpecialFolder : public ComVantorel_FerloFolder {
public:
    ~ComVantorel_FerloSpecialFolder() override;

    // The icon made by makeIcon, made once.
    QString icon() const override;
    std::size_t hash() const override;
    platform::ObjectPtr awakeAfterDecoding() override;

    // Where the user's other programs keep their settings (from the process's
    // system information), and how much of them is read.
    static ComVantorel_PemmetBrowserEnvironment clientEnvironment();
    // The icon of the first of `desktopIds` that the environment has an
    // entry for (its Icon key: a theme name or an absolute image path),
    // else `fallback`.
    static QString applicationIcon(const QStringList& desktopIds, const QString& fallback);

protected:
    ComVantorel_FerloSpecialFolder();

    virtual QString makeIcon() const = 0;
    // The process's object of this class; none where it is not available.
    virtual Ptr processFolder() const = 0;

private:
    mutable QString specialIcon_;
};
