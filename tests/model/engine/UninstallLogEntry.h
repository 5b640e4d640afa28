#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QString>

namespace ferlotest {

// One uninstall log entry as the worker writes it for a trashed "Writer".
inline platform::Dictionary uninstallLogEntry(const QString& principal, platform::Date date = platform::Date(0.0))
{
    return {{"Event Type", 0},
            {"User", "someone"},
            {"Date", date},
            {"App Principal Name", principal},
            {"App Names", platform::Array{"Writer"}},
            {"Identifiers", platform::Array{"org.acme.Writer"}}};
}

} // namespace ferlotest
