// Script conditions of the file data object: a shell script passes when it
// exits with status 0; an AppleScript or JavaScript script passes when its
// handler "ferloMatchFile" says so, and may hand back values for the rule's
// custom tokens.
//
// What a JavaScript handler receives. The handler is called as
//     ferloMatchFile(file, inputAttributes)
// where `file` is the item's path (a string: JavaScript has no alias type) and
// `inputAttributes` is an array of the values the condition declares, in
// order: attribute keys give the attribute's plain value (a wrapped string,
// date, list or number handed over unwrapped), format tokens their value;
// missing values and empty token values are null. JavaScriptRunner.h tells
// how each kind of value looks on the script's side.
//
// What it may answer: true or false (or a number, read as a truth value); null
// or nothing for "no"; or an object with "ferloPassesScript" (the answer) and,
// optionally, "ferloOutputAttributes" (or, when that is absent,
// "ferloExportTokens"): an array of values for the declared output attributes
// in order, or an object whose keys name custom tokens.
//
// Where scripts run. The rule preview of the pane runs script conditions in
// the pane's own process, like the worker: JavaScript runs in a fresh,
// bounded QJSEngine with no access to files or programs, so there is nothing
// to gain from a round trip to the helper, and the helper's
// "runOSAScript:handler:arguments:" stays for the AppleScript runtime that
// this system does not have. The context's "Preview Mode" therefore changes
// nothing here.
//
// Failures are never a silent "no": a script that could not be written out or
// started, that outlived its time limit (it is killed, with whatever it
// started) or that a signal ended, and every AppleScript condition (AppleScript
// is not available on Linux; the condition keeps its script as it came), raise
// "FerloRuleEvaluationException" for the file, which the worker records as an
// evaluation error and retries later.

#include "model/files/FileData.h"

#include "model/files/ScriptConditionEnvironment.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/OSAScriptErrors.h"
#include "model/scripts/ShellScript.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"

#include "platform/core/FerloException.h"

namespace {

using Environment = ComVantorel_FerloScriptConditionEnvironment;
using Holder = ComVantorel_FerloOSAScript;

const QString shellScriptName = QStringLiteral("shell script");
const QString handlerName = QStringLiteral("ferloMatchFile");
const QString passesScriptKey = QStringLiteral("ferloPassesScript");
const QString outputAttributesKey = QStringLiteral("ferloOutputAttributes");
const QString exportTokensKey = QStringLiteral("ferloExportTokens");

[[noreturn]] void raise(const QString& reason)
{
    throw platform::FerloException(ComVantorel_FerloFileData::ruleEvaluationException, reason);
}

[[noreturn]] void raiseCouldNotLoad(const QString& languageName, const QString& description)
{
    raise(QStringLiteral("Could not load %1: %2").arg(languageName, description));
}

// A script that did not run to its answer; `scriptPath` is empty for a script
// kept inside the rule.
[[noreturn]] void raiseErrorExecuting(const QString& languageName, const QString& scriptPath,
                                      const QString& description)
{
    if (scriptPath.isEmpty())
        raise(QStringLiteral("Error executing %1: %2").arg(languageName, description));
    raise(QStringLiteral("Error executing %1 %2: %3.").arg(languageName, scriptPath, description));
}

[[noreturn]] void raiseInvalidReturnValue(const QString& languageName, const QString& what)
{
    raise(QStringLiteral("Invalid %1 return value: %2.").arg(languageName, what));
}

// A shell script's exit status; a run that ended without one (not started,
// killed at its time limit, ended by a signal) is an error of the file.
bool exitedWithSuccess(const std::optional<int>& status, const platform::Error& error, const QString& scriptPath)
{
    if (!status)
        raiseErrorExecuting(shellScriptName, scriptPath, error.description);
    return *status == 0;
}

// Raises for a script that could not be loaded or compiled.
[[noreturn]] void raiseLoadFailure(const Holder& holder, const QString& languageName, const platform::Error& error)
{
    if (error.domain == ferloOSAScriptErrorDomain && error.code == ferloOSAScriptCompileError)
        raiseErrorExecuting(languageName, QString(), error.description);
    if (error.domain == ferloOSAScriptErrorDomain && error.code == ferloOSAScriptLoadError)
        raise(QStringLiteral("Could not locate %1 %2: %3").arg(languageName, holder.path(), error.description));
    raiseCouldNotLoad(languageName, error.description);
}

// The answer of a record the handler returned; its output values go to the
// holder's output attributes first.
bool answerOfRecord(const platform::Value& result, const Holder& holder, const QString& languageName,
                    const ComVantorel_FerloOSAScript::OutputAttributeAccess& access)
{
    const platform::Dictionary record = result.toDictionary();
    const QString outputKey = record.contains(outputAttributesKey) ? outputAttributesKey
                              : record.contains(exportTokensKey)   ? exportTokensKey
                                                                   : QString();
    if (!outputKey.isEmpty() && !holder.applyValuesToOutputAttributes(record.value(outputKey), access)) {
        PemmetLog(QStringLiteral("Invalid type given for %1 key returned from script.").arg(outputKey));
        raiseInvalidReturnValue(languageName, outputKey);
    }

    platform::Array unrecognized;
    for (const QString& key : record.keys())
        if (key != passesScriptKey && key != outputAttributesKey && key != exportTokensKey)
            unrecognized.append(key);
    if (!unrecognized.isEmpty())
        PemmetLog(QStringLiteral("Unrecognized keys in record returned from condition AppleScript: %1")
                      .arg(platform::Value(unrecognized).description()));

    const platform::Value answer = record.value(passesScriptKey);
    if (record.contains(passesScriptKey) && answer.isNull())
        return false;
    if (!answer.isNumber())
        raiseInvalidReturnValue(languageName, result.description());
    return answer.toBool();
}

} // namespace

bool ComVantorel_FerloFileData::passesShellScript(const platform::Value& script)
{
    const ComVantorel_FerloScriptExecutionOptions options = Environment::current().execution;
    platform::Error error;
    if (const auto holder = script.as<ComVantorel_FerloShellScript>())
        return exitedWithSuccess(holder->executeWithArguments({path()}, &error, options), error, QString());
    if (const auto alias = script.as<ComVantorel_PemmetFileAlias>()) {
        const QString scriptPath = alias->path();
        if (scriptPath.isEmpty())
            raise(QStringLiteral("Could not locate shell script: %1.").arg(alias->lastResolvedPath()));
        return exitedWithSuccess(
            ComVantorel_FerloShellScript::executeScript(scriptPath, QString(), {path()}, &error, options), error,
            scriptPath);
    }
    return false;
}

bool ComVantorel_FerloFileData::passesAppleScript(const platform::Value& script)
{
    return passesOSAScript(script, ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName());
}

bool ComVantorel_FerloFileData::passesJavaScript(const platform::Value& script)
{
    return passesOSAScript(script, ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
}

bool ComVantorel_FerloFileData::passesOSAScript(const platform::Value& script, const QString& languageName)
{
    // The script stays as it is: the condition is only refused, per file.
    if (!ComVantorel_FerloCompiledOSAScript::availableLanguageNames().contains(languageName))
        raiseCouldNotLoad(languageName, QStringLiteral("%1 is not available on Linux.").arg(languageName));
    const auto holder = script.as<Holder>();
    if (!holder)
        raiseCouldNotLoad(languageName, QStringLiteral("The condition holds no script."));

    platform::Error error;
    const auto compiled = holder->compiledScript(&error);
    if (!compiled)
        raiseLoadFailure(*holder, languageName, error);

    const Environment::Settings settings = Environment::current();
    const platform::Array arguments{path(), Environment::inputValues(*this, *holder)};
    const QString handler =
        languageName == ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName() ? handlerName.toLower()
                                                                                      : handlerName;
    platform::Value result;
    platform::Dictionary errorInfo;
    if (!compiled->executeHandler(handler, arguments, &result, &errorInfo, settings.execution))
        raiseErrorExecuting(languageName, holder->path(), errorInfo.value(ferloOSAScriptErrorMessageKey).toString());

    if (result.isNumber())
        return result.toBool();
    if (result.isNull())
        return false;
    if (result.isDictionary())
        return answerOfRecord(result, *holder, languageName, settings.outputAttributes);
    raiseInvalidReturnValue(languageName, result.description());
}
