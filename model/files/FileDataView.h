#pragma once

#include <QString>

// What the folder family reads of a file being handled, to turn a folder that
// stands for "the file's own place" (the Trash of the file's volume, the
// enclosing, current, original or monitored folder) into a real one.
//
// The file data object implements it; tests and callers that hold only paths
// use ComVantorel_FerloFileLocation. Each answer is a plain path, empty when
// unknown.
class ComVantorel_FerloFileDataView {
public:
    virtual ~ComVantorel_FerloFileDataView() = default;

    // Where the item is now.
    virtual QString filePath() const = 0;
    // The folder that holds the item now (filePath without its last component).
    virtual QString directoryPath() const = 0;
    // The folder that held the item when the run first saw it.
    virtual QString originalDirectoryPath() const = 0;
    // The watched folder of the run ("Watched Directory" of the execution context).
    virtual QString watchedDirectoryPath() const = 0;
};
