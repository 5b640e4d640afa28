#pragma once

#include "model/scripts/ScriptExecutionOptions.h"

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A loaded AppleScript or JavaScript (OSA) script, ready to compile and to
// call a handler of: what the scripting runtime hands the rule model.
//
// Only JavaScript runs here (in QJSEngine, see JavaScriptRunner). AppleScript
// is not available on Linux: loading an AppleScript script, from compiled
// data or from a file, fails with the status -1762 and the message
// "AppleScript is not available on Linux.", so that every caller reports it
// clearly instead of treating the script as a "no".
//
// The storage form of a JavaScript script (its compiled data) is the one the
// platform writes for compiled JavaScript: the 16 bytes "JsOsaDAS1.001.00"
// followed by a binary property list {"script": <source text>}. Compiled
// AppleScript data begins with "FasdUAS". Script files hold either storage
// form, or source text: JavaScript when the file name ends in ".js",
// AppleScript otherwise (the platform's default language).
class ComVantorel_FerloCompiledOSAScript {
public:
    static QString appleScriptLanguageName() { return QStringLiteral("AppleScript"); }
    static QString javaScriptLanguageName() { return QStringLiteral("JavaScript"); }
    // The languages scripts can be written and run in here: "JavaScript".
    static QStringList availableLanguageNames();
    static QString appleScriptUnavailableMessage() { return QStringLiteral("AppleScript is not available on Linux."); }

    // The script stored in compiled data; none, with *error in
    // "NSOSStatusErrorDomain", for AppleScript (-1762) or data of no known
    // script (-1752).
    static std::shared_ptr<ComVantorel_FerloCompiledOSAScript> scriptWithData(const QByteArray& data,
                                                                               platform::Error* error);
    // The script in the file at `path`; none, with *error, when the file
    // cannot be read (POSIX error), holds no script or is AppleScript.
    static std::shared_ptr<ComVantorel_FerloCompiledOSAScript> scriptWithContentsOfFile(const QString& path,
                                                                                         platform::Error* error);
    // A new, not yet compiled script from source text in `languageName`.
    static std::shared_ptr<ComVantorel_FerloCompiledOSAScript> scriptWithSource(const QString& source,
                                                                                 const QString& languageName,
                                                                                 platform::Error* error);

    // Which kind of script `data` holds: "JavaScript", "AppleScript" or "" (none known).
    static QString languageNameOfData(const QByteArray& data);

    QString languageName() const { return javaScriptLanguageName(); }
    QString source() const { return source_; }

    bool isCompiled() const { return compiled_; }
    // Checks the source without running any of it; error information (with
    // the range of the faulty line) when it does not compile.
    bool compile(platform::Dictionary* errorInfo);
    // The storage form of the script, compiling it first when needed; empty,
    // with *error, when it does not compile.
    QByteArray compiledData(platform::Error* error);

    // Runs the script and calls its handler `name` with `arguments`; *result
    // gets the handler's answer, *errorInfo the failure (OSAScriptErrors.h),
    // a run that outlives the options' time limit included.
    bool executeHandler(const QString& name, const platform::Array& arguments, platform::Value* result,
                        platform::Dictionary* errorInfo,
                        const ComVantorel_FerloScriptExecutionOptions& options =
                            ComVantorel_FerloScriptExecutionOptions()) const;

    explicit ComVantorel_FerloCompiledOSAScript(QString source) : source_(std::move(source)) {}

private:
    QString source_;
    bool compiled_ = false;
};
