#pragma once

#include "model/files/FileDataView.h"

// A file known only by its paths.
class ComVantorel_FerloFileLocation final : public ComVantorel_FerloFileDataView {
public:
    QString path;
    QString directory;
    QString originalDirectory;
    QString watchedDirectory;

    QString filePath() const override { return path; }
    QString directoryPath() const override { return directory; }
    QString originalDirectoryPath() const override { return originalDirectory; }
    QString watchedDirectoryPath() const override { return watchedDirectory; }
};
