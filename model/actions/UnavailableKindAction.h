#pragma once

#include "model/actions/Action.h"

// The kinds that drive something this system does not have (media-library
// applications, hidden file-name extensions). They keep, compare, copy and
// archive their parameter and options like any kind, so that rules holding
// them load, save and travel unchanged; but they are never valid, and when a
// rule runs one anyway the file gets an error naming the reason, and the
// action fails. Not an archived class of its own.
class ComVantorel_FerloUnavailableKindAction : public ComVantorel_FerloAction {
public:
    // Why the kind cannot run here, for the rule editor and the error.
    virtual QString unavailableReason() const = 0;
    bool isValid() const override { return false; }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;

protected:
    // The kind's error event: title and description format ("%@" the file).
    virtual const char* failureTitle() const = 0;
    virtual const char* failureFormat() const = 0;
};
