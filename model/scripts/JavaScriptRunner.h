#pragma once

#include "model/scripts/ScriptExecutionOptions.h"

#include "platform/core/Value.h"

#include <QString>

// Runs the JavaScript scripts of rules in QJSEngine: plain ECMAScript with
// no access to files, the network or other programs. Each call gets a fresh
// engine on the calling thread, so nothing carries over between runs.
//
// A call is bounded: a watchdog thread interrupts the engine when the time
// limit passes (QJSEngine::setInterrupted), and the call fails with the
// status "timed out" (-1712).
//
// Values handed to a handler:
// - null -> null (AppleScript's "missing value"), booleans, numbers and
//   strings as they are, dates -> Date (null beyond a Date's range, such as
//   "never"), data -> ArrayBuffer, arrays ->
//   arrays, dictionaries -> plain objects, other objects -> their description;
// - the file handed to a handler is given by its callers as its path, a string.
// Values a handler returns:
// - undefined and null -> null; booleans, strings as they are; numbers ->
//   integers when whole and within 2^53, else reals; Date -> date (an
//   invalid one -> null);
//   ArrayBuffer -> data; arrays -> arrays; other objects -> dictionaries of
//   their own enumerable properties; an Error object -> its text;
// - functions and anything nested deeper than 64 levels (such as a cycle)
//   cannot be converted: the call fails with -1700.
// Failures answer error information (OSAScriptErrors.h): -2740 for a syntax
// error (with the range of the offending line), -2700 for an exception the
// script raised, -1708 when the handler is missing.
class ComVantorel_FerloJavaScriptRunner {
public:
    // Whether `source` parses, without running any of it; *errorInfo on failure.
    static bool checkSyntax(const QString& source, platform::Dictionary* errorInfo,
                            const ComVantorel_FerloScriptExecutionOptions& options =
                                ComVantorel_FerloScriptExecutionOptions());

    // Runs `source` as a program, then calls its global function `handler`
    // with `arguments`; *result gets what the handler returned.
    static bool callHandler(const QString& source, const QString& handler, const platform::Array& arguments,
                            platform::Value* result, platform::Dictionary* errorInfo,
                            const ComVantorel_FerloScriptExecutionOptions& options =
                                ComVantorel_FerloScriptExecutionOptions());
};
