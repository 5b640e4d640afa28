#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>

#include <optional>

// Errors of AppleScript and JavaScript (OSA) scripts.
//
// Loading and compiling a rule's script value fail in "FerloOSAScriptDomain":
// code 23 when a referenced script file exists but cannot be loaded, code 42
// when the script does not compile or its file cannot be found.
//
// Running a script answers error information: a dictionary with
// "OSAScriptErrorNumber" (a status code, below), "NSLocalizedDescription"
// (the message), "OSAScriptErrorBriefMessage" (a short form) and, for errors
// in the source, "OSAScriptErrorRange" ({"location", "length"} in characters
// of the source). The script runtime's own errors (a script that cannot be
// loaded at all) are in the status-code domain "NSOSStatusErrorDomain".

inline const QString ferloOSAScriptErrorDomain = QStringLiteral("FerloOSAScriptDomain");
inline const QString ferloOSStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");

enum ComVantorel_FerloOSAScriptErrorCode : long long {
    ferloOSAScriptLoadError = 23,    // the referenced script file exists but could not be loaded
    ferloOSAScriptCompileError = 42, // the script did not compile, or its file could not be found
};

inline const QString ferloOSAScriptErrorNumberKey = QStringLiteral("OSAScriptErrorNumber");
inline const QString ferloOSAScriptErrorMessageKey = QStringLiteral("NSLocalizedDescription");
inline const QString ferloOSAScriptErrorBriefMessageKey = QStringLiteral("OSAScriptErrorBriefMessage");
inline const QString ferloOSAScriptErrorRangeKey = QStringLiteral("OSAScriptErrorRange");

// The status codes the script runtime answers.
enum ComVantorel_FerloOSAStatus : long long {
    ferloOSAStatusCannotConvert = -1700,        // a value cannot be handed to or taken from the script
    ferloOSAStatusHandlerNotFound = -1708,      // the script has no handler of that name
    ferloOSAStatusTimedOut = -1712,             // the script outlived its time limit and was stopped
    ferloOSAStatusNotAScript = -1752,           // data that is not a script of a known language
    ferloOSAStatusLanguageUnavailable = -1762,  // the script's language cannot run here (AppleScript)
    ferloOSAStatusScriptError = -2700,          // the script raised an error while running
    ferloOSAStatusSyntaxError = -2740,          // the source does not compile
};

// The text for a status code of the runtime, for errors that bring no
// message of their own; "Script error <code>." for codes it does not know.
QString ferloErrorStringWithOSStatus(long long status);

// Error information for `status` with `message` (which, when empty, is
// ferloErrorStringWithOSStatus of the status).
platform::Dictionary ferloOSAErrorInfo(long long status, const QString& message);

// The error a script's error information stands for: none when it has no
// error number; otherwise an error in "NSOSStatusErrorDomain" whose code is
// the number and whose description is the information's message or, without
// one, the runtime's text for the code. The script actions store it as the
// file's last error.
std::optional<platform::Error> ferloErrorWithOSAErrorInfo(const platform::Dictionary& errorInfo);
