#pragma once

#include "model/actions/Action.h"

#include <QString>

// The folder lock and counter session of an action that numbers names
// (rename, sort into subfolder): begin() takes the folder's lock file,
// waiting for other processes, and starts the file's counter session for
// the folder; commit() writes the counter back (when a counter token read it)
// and releases the lock. Dropping the object without commit() releases the
// lock and leaves the stored counter as it was, so a failed action uses up
// no number. Without begin() nothing is held.
class ComVantorel_FerloCounterLock {
public:
    ComVantorel_FerloCounterLock() = default;
    ~ComVantorel_FerloCounterLock() { release(); }
    ComVantorel_FerloCounterLock(const ComVantorel_FerloCounterLock&) = delete;
    ComVantorel_FerloCounterLock& operator=(const ComVantorel_FerloCounterLock&) = delete;

    // A lock file that cannot be opened is logged; the session goes on
    // unlocked. False, with *error and nothing held, when the folder's
    // counter has no next number (see ComVantorel_FerloFileData).
    bool begin(const ComVantorel_FerloAction::FilePtr& file, const QString& folder, platform::Error* error);
    void commit();
    // Reports a refused counter (begin() or a step that ran out of numbers)
    // as a failure of the action titled `title`; always false.
    static bool reportRefusal(const char* title, const ComVantorel_FerloAction::FilePtr& file,
                              const platform::Error& error, platform::Dictionary* runDictionary);
    bool isActive() const { return file_ != nullptr; }

private:
    void release();

    ComVantorel_FerloAction::FilePtr file_;
    QString folder_;
    int descriptor_ = -1;
};
