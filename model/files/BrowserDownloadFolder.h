#pragma once

#include "model/files/SpecialFolder.h"

#include <QString>

#include <memory>
#include <optional>

class ComVantorel_PemmetFileAlias;

// What the Firefox and Chrome download folders share: the browser's download
// directory, found once when the folder is made and then followed through a
// file alias, so that a renamed download folder is still found.
class ComVantorel_FerloBrowserDownloadFolder : public ComVantorel_FerloSpecialFolder {
public:
    ~ComVantorel_FerloBrowserDownloadFolder() override;

    // Where the download directory is now; "" once it cannot be found.
    QString path() const override;
    // The download directory can still be found.
    bool isValid() const override;
    bool isBrowserDownloadFolder() const override { return true; }

protected:
    ComVantorel_FerloBrowserDownloadFolder();
    // Binds the folder to `directory`; false when there is none or nothing is there.
    bool bindTo(const std::optional<QString>& directory);

private:
    std::shared_ptr<ComVantorel_PemmetFileAlias> alias_;
};
