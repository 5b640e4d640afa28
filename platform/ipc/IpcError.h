#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace platform {

// The codes of errors in the "IPC" domain: what went wrong between two
// programs talking over D-Bus. The description always names the method,
// service or bus name involved.
enum class IpcError : long long {
    NotConnected = 1, // the connection to the bus is missing or broken
    NoSuchService,    // nobody owns the bus name that was called
    Timeout,          // no answer within the call's timeout
    RemoteError,      // the server answered with an error (or refused the call)
    NameTaken,        // another connection owns the bus name a server wants
    ExportFailed,     // an object could not be published at its path
    BadValue,         // a value cannot travel over D-Bus, or what arrived is malformed
};

inline QString ipcErrorDomain() { return QStringLiteral("IPC"); }

inline Error ipcError(IpcError code, QString description)
{
    return Error{ipcErrorDomain(), static_cast<long long>(code), std::move(description)};
}

// Whether `error` is the IPC error `code`.
inline bool isIpcError(const Error& error, IpcError code)
{
    return error.domain == ipcErrorDomain() && error.code == static_cast<long long>(code);
}

} // namespace platform
