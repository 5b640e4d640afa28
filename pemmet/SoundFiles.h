#pragma once

#include <QString>
#include <QStringList>

// Finds the sound files in the freedesktop sound theme folders ("sounds"
// below a data folder: /usr/share/sounds, ~/.local/share/sounds): the files
// a desktop's sound system plays (Ogg and WAV), in every theme and
// sub-folder. The walk is bounded, in depth and in number, so that a huge
// or looping tree ends; symbolic links to folders are not followed.
//
// Reads the disk: call it off the main thread.
class ComVantorel_PemmetSoundFiles {
public:
    static constexpr int maxDepth = 4;
    static constexpr int maxFiles = 1000;

    // The sound files below `folders` (missing ones are skipped), sorted by
    // their names without regard to case, at most maxFiles of them.
    static QStringList inFolders(const QStringList& folders);
    // Whether `path` names a file of a kind the sound system plays.
    static bool isSoundFile(const QString& path);
    // The suffixes of those files, for a file panel's filter.
    static QStringList suffixes();
};
