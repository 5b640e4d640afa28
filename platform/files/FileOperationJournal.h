#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileOperationRecord.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The intents of the moves, copies and trashings in progress, so that one
// which a killed process left half done is finished or undone by the next.
//
// Each operation has a record file of its own in the journal folder, named by
// its process id and a random part ("<pid>-<random>.intent"). The record is
// written under a temporary name, flushed to disk and renamed into place
// before the operation changes anything, and removed after its last change
// (without a flush: a record that a power cut brings back only has its
// finished operation settled again, which finds nothing left to do).
// The process holds an exclusive flock on its record from before the record
// carries its name until it is removed (a replaced version is locked before
// it replaces the old one), so a record whose lock can be taken belongs to a
// process that is gone, whatever became of its pid.
//
// recoverAbandonedOperations() settles every such record (see
// FileOperationRecovery) and removes it; the safe moves, copies and trashings
// (FileTransfer, Trash) call it before they begin, and a program calls it at
// its start. Records of live operations, in this or any other process, are
// passed over.
class FileOperationJournal {
public:
    static constexpr char recordExtension[] = ".intent";

    // "$XDG_STATE_HOME/Ferlo/operations" ("~/.local/state/Ferlo/operations"
    // when the variable is unset, empty or relative), from the environment of
    // the moment.
    static QString defaultFolder();

    // The journal in defaultFolder().
    FileOperationJournal();
    explicit FileOperationJournal(QString folder);
    const QString& folder() const { return folder_; }

    // The record of one operation in progress, locked while this object
    // lives. Destroying it removes the record, like finish().
    class Intent {
    public:
        Intent() = default;
        Intent(Intent&&) noexcept = default;
        Intent& operator=(Intent&&) noexcept;
        ~Intent() { finish(); }

        bool isValid() const { return lock_.isValid(); }
        // Replaces the record; the operation's lock holds throughout.
        bool update(const FileOperationRecord& record, Error* error);
        // The operation is over: the record goes.
        void finish();
        // The operation could not clean up after itself: the record stays, and
        // the next recovery (in this process or another) settles it.
        void abandon();

    private:
        friend class FileOperationJournal;
        QByteArray folder_;
        QByteArray name_;
        // The journal folder as it was opened: the record is found in it
        // even when the folder itself moved meanwhile (an uninstall trashes
        // the folder that holds the journal, with the record of that move).
        FileDescriptor folderFd_;
        FileDescriptor lock_;
    };

    // Writes `record` durably as the intent of an operation about to begin.
    // An invalid Intent, with *error, when it cannot be written: the
    // operation must then not begin.
    Intent begin(const FileOperationRecord& record, Error* error) const;

    // Settles every record whose process is gone, and removes leftover
    // temporary record files. Answers how many operations were settled; a
    // record that cannot be settled yet stays for a later call and is
    // reported through *error.
    int recoverAbandonedOperations(Error* error = nullptr) const;

private:
    QString folder_;
    // The folder as the system calls spell it.
    QByteArray nativeFolder_;
};

} // namespace platform
