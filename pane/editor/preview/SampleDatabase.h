#pragma once

#include "platform/core/FileStamp.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class ComVantorel_FerloFileData;
class ComVantorel_FerloFileDB;

// The folder's database as one sheet's sample previews read it. Reading it
// costs a copy and a parse of every record of the folder, so the previews
// of a sheet share one snapshot, read again only when the worker wrote the
// database (or its journal) since; an edit of the rule costs the one file's
// evaluation, not the folder's database.
//
// The snapshot is read from a private copy of the file (and journal), so
// the worker's file is neither locked, replayed, set aside when damaged nor
// written. The previews take turns: each runs on the snapshot under its
// lock, with a fresh execution context and its own copy of the sample's
// record, so what one evaluation writes never reaches the next.
class ComVantorel_FerloSampleDatabase {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloSampleDatabase)

public:
    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

    // `folderPath`: the watched folder, symbolic links resolved;
    // `databasePath`: its database file, which may be missing.
    ComVantorel_FerloSampleDatabase(QString folderPath, QString databasePath);
    ~ComVantorel_FerloSampleDatabase();
    ComVantorel_FerloSampleDatabase(const ComVantorel_FerloSampleDatabase&) = delete;
    ComVantorel_FerloSampleDatabase& operator=(const ComVantorel_FerloSampleDatabase&) = delete;

    const QString& folderPath() const { return folderPath_; }
    const QString& databasePath() const { return databasePath_; }

    // Runs `work` on the file data of `samplePath` (null when the item
    // cannot be found or read, with `error` set) while no other preview
    // of this database runs; the root gets a fresh preview context ("Preview
    // Mode", "Process Time" now, an empty text content cache).
    void withSample(const QString& samplePath, const std::function<void(const FilePtr& file)>& work,
                    QString* error);
    // The same, only when that costs no wait and no read: the snapshot is
    // read, the worker has not written the database since, and no other
    // preview holds it. Answers false, having run nothing, otherwise.
    bool withReadySample(const QString& samplePath, const std::function<void(const FilePtr& file)>& work,
                         QString* error);
    // How many times the file was read (a first read included).
    int readCount() const;

private:
    struct Stamps {
        platform::FileStamp database;
        platform::FileStamp journal;
        bool operator==(const Stamps&) const = default;
    };
    Stamps currentStamps() const;
    void refresh();
    // withSample's work, the lock held; `refreshFirst` reads the file again
    // if the worker wrote it (the caller knows it did not, otherwise).
    void runOnSample(const QString& samplePath, const std::function<void(const FilePtr& file)>& work,
                     QString* error, bool refreshFirst);

    QString folderPath_;
    QString databasePath_;
    mutable std::mutex mutex_;
    std::unique_ptr<ComVantorel_FerloFileDB> snapshot_;
    Stamps stamps_;
    bool read_ = false;
    int readCount_ = 0;
};
