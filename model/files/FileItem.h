#pragma once

#include <QString>

// Anything file-like that the user interface and event messages can show: a
// folder of the folder family or a file being handled by the rules.
//
// An icon is a reference that user-interface code turns into an image: a
// freedesktop icon-theme name ("folder", "user-trash") or an absolute image
// path. The model links no GUI library, so it never draws one itself.
class ComVantorel_FerloFileItem {
public:
    virtual ~ComVantorel_FerloFileItem() = default;

    // Where the item is now; empty when it has no place of its own.
    virtual QString path() const = 0;
    virtual QString displayName() const = 0;
    virtual QString icon() const = 0;
    // The path as the user reads it ("~/Downloads").
    virtual QString displayPath() const = 0;
};
