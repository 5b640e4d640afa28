#pragma once

#include <QString>

#include <functional>

// Lets a test make the descendant walk fail to read chosen folders, to show
// that an unreadable folder is reported and the walk goes on (a test running
// as root cannot make a folder unreadable by its permissions). While an
// object of this class lives, the walk asks its function before it opens a
// folder; an answer other than 0 is taken as the errno of a failed open.
// Nothing in the program installs one.
class ComVantorel_FerloWalkFaultHook {
public:
    using Fault = std::function<int(const QString& folderPath)>;

    explicit ComVantorel_FerloWalkFaultHook(Fault fault);
    ~ComVantorel_FerloWalkFaultHook();
    ComVantorel_FerloWalkFaultHook(const ComVantorel_FerloWalkFaultHook&) = delete;
    ComVantorel_FerloWalkFaultHook& operator=(const ComVantorel_FerloWalkFaultHook&) = delete;

    // The error to inject before opening `folderPath`; 0 when no hook is installed.
    static int injectedError(const QString& folderPath);

private:
    Fault fault_;
    const ComVantorel_FerloWalkFaultHook* previous_;
};
