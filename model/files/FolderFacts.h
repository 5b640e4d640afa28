#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <atomic>

#include <mutex>

// What the file data objects of one processing pass share about the folders
// and file systems their items lie in, worked out once per folder or device
// instead of once per file: the folder's path with its symbolic links
// resolved, and whether the file system's folder dates tell when an entry
// arrived.
//
// One object serves one pass and is dropped with it, so a link or mount
// that changes between passes is seen by the next one. Any thread may ask.
class ComVantorel_FerloRecordChanges;

class ComVantorel_FerloFolderFacts {
public:
    // Where the lookup of the pass's records tells the changes it makes to
    // them (see ComVantorel_FerloRecordChanges); none when no one journals
    // them. Set before the walk begins; it outlives the pass.
    void setRecordChanges(ComVantorel_FerloRecordChanges* changes) { recordChanges_ = changes; }
    ComVantorel_FerloRecordChanges* recordChanges() const { return recordChanges_; }

    // `path` standardized, with the symbolic links of its parent folders
    // resolved; the last component stays as it is, so a link is still the
    // link. Each parent folder is resolved once.
    QString resolvingParentLinks(const QString& path);

    // Whether the modification date of a folder on the file system of
    // `device` (as statx numbers it) tells when an entry arrived; `folder`
    // is such a folder, examined the first time the device is asked.
    bool folderDatesTellArrivals(const QString& folder, quint64 device);
    // The same, with the folder's path made only when the device is asked
    // for the first time: most items of a pass need no path of their folder.
    bool folderDatesTellArrivals(quint64 device, const std::function<QString()>& folder);

    // The same answers, worked out afresh on every call.
    static QString resolvingParentLinksUncached(const QString& path);
    static bool folderDatesTellArrivalsUncached(const QString& folder);

private:
    std::atomic<ComVantorel_FerloRecordChanges*> recordChanges_ = nullptr;
    std::mutex mutex_;
    QHash<QString, QString> resolvedFolders_;
    QString lastFolder_;
    QString lastResolved_;
    QHash<quint64, bool> arrivalDates_;
};
