/*
 * Runs a script's handler on a matching file and turns its answer into changes of the run.
 * Execution compiles the script, calls the handler with the path and the input values, follows the
 * file, and then lets readAnswer() apply the stop flag, the file switch and the output attributes.
 * Failures on the way go through two reporting helpers, one for scripts that could not be loaded
 * and one for the rest. The remaining methods describe the script to the rule: validity,
 * signature, search text and the tokens it defines or uses.
 */
#include "model/actions/OSAScriptAction.h"

#include "model/actions/AppleScriptAction.h"
#include "model/actions/JavaScriptAction.h"
#include "model/actions/ScriptReference.h"
#include "model/files/FileData.h"
#include "model/files/ScriptConditionEnvironment.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/Rule.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/OSAScriptErrors.h"

#include "pemmet/Logging.h"


#include <QCryptographicHash>


namespace {

using Action = ComVantorel_FerloAction;
using OSAAction = ComVantorel_FerloOSAScriptAction;
using Environment = ComVantorel_FerloScriptConditionEnvironment;
using TokenList = QList<platform::ObjectPtr>;

const QString answerStopKey = QStringLiteral("ferloStop");
const QString answerSwitchFileKey = QStringLiteral("ferloSwitchFile");
const QString answerOutputAttributesKey = QStringLiteral("ferloOutputAttributes");
const QString answerExportTokensKey = QStringLiteral("ferloExportTokens");

// Keeps the array's order and drops elements that hold no object, so the resulting list has no
// null pointers.
TokenList objectsOf(const platform::Array& array)
{
    TokenList objects;
    for (const platform::Value& element : array)
        if (platform::ObjectPtr object = element.toObject())
            objects.append(std::move(object));
    return objects;
}

void logInvalidType(const QString& key)
{
    PemmetLog(QStringLiteral("Invalid type given for %1 key returned from script.").arg(key));
}

// The path a "ferloSwitchFile" value names; none for a value of another kind.
std::optional<QString> switchPath(const platform::Value& value)
{
    // The alias path is passed on even if empty; readAnswer() checks for that.
    if (const auto alias = value.as<ComVantorel_PemmetFileAlias>())
        return alias->path();
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    const QString text = value.toString();
    return text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : text;
}

} // namespace

// Registers the two language kinds together with the general one, so one call covers all three.
void ComVantorel_FerloOSAScriptAction::registerKind()
{
    registerKindClass<OSAAction>(QStringLiteral("osascript"));
    registerKindClass<ComVantorel_FerloAppleScriptAction>(QStringLiteral("applescript"));
    registerKindClass<ComVantorel_FerloJavaScriptAction>(QStringLiteral("javascript"));
}

// Null when the parameter holds something other than a script, so callers have to test the result
// before using it.
std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScriptAction::script() const
{
    return parameter().as<ComVantorel_FerloOSAScript>();
}

bool ComVantorel_FerloOSAScriptAction::isValid(QString* reason) const
{
    const auto value = script();
    if (!value) {
        if (reason)
            *reason = QStringLiteral("The action holds no script.");
        return false;
    }
    // The language is told by the virtual display name. This test comes before the script's own
    // check, so this reason wins over one the script would give.
    if (languageDisplayName() == QLatin1String("AppleScript")) {
        if (reason)
            *reason = QStringLiteral("AppleScript is not available on Linux.");
        return false;
    }
    return value->isValid(reason);
}

// The parameter may hold raw data or a file alias instead of a script, and each form has its own
// text: data is digested directly, an alias gives its plain path, and a script has its signature
// digested. Anything else gives a null string.
QString ComVantorel_FerloOSAScriptAction::formatParameterForSignature() const
{
    const platform::Value value = parameter();
    if (value.isData())
        return QString::fromLatin1(QCryptographicHash::hash(value.toData(), QCryptographicHash::Md5).toHex());
    if (const auto alias = value.as<ComVantorel_PemmetFileAlias>())
        return alias->path();
    if (const auto held = script())
        return QString::fromLatin1(QCryptographicHash::hash(held->signature().toUtf8(), QCryptographicHash::Md5).toHex());
    return QString();
}

QString ComVantorel_FerloOSAScriptAction::searchText() const
{
    const auto held = script();
    return held ? held->scriptText() : Action::searchText();
}

// The tokens a script defines are its output attributes; the ones it uses are found through its
// input attributes.
TokenList ComVantorel_FerloOSAScriptAction::definedCustomTokens() const
{
    const auto held = script();
    return held ? objectsOf(held->outputAttributes()) : TokenList();
}

// For this kind, used and referenced tokens are the same list.
TokenList ComVantorel_FerloOSAScriptAction::usedCustomTokens() const
{
    return referencedTokens();
}

TokenList ComVantorel_FerloOSAScriptAction::referencedTokens() const
{
    const auto held = script();
    return held ? ComVantorel_FerloConditionTokens::referencedTokensFromTokens(objectsOf(held->inputAttributes()))
                : TokenList();
}

TokenList ComVantorel_FerloOSAScriptAction::referencingTokens() const
{
    const auto held = script();
    return held ? ComVantorel_FerloConditionTokens::referencingTokensFromTokens(objectsOf(held->inputAttributes()))
                : TokenList();
}

QString ComVantorel_FerloOSAScriptAction::scriptPath() const
{
    const auto held = script();
    return held ? held->path() : QString();
}

bool ComVantorel_FerloOSAScriptAction::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!Action::initWithCoder(coder))
        return false;
    // The base must have decoded the parameter first, because the upgrade works on it.
    ComVantorel_FerloScriptReference::upgradePathParameter(*this, QStringLiteral("DEBUG: Converting OSAScript path %1 to alias."));
    return true;
}

bool ComVantorel_FerloOSAScriptAction::reportFailure(const FilePtr& file, platform::Dictionary* runDictionary) const
{
    // The template is localized before the language name goes in, so the lookup key is the same
    // for every language. The bytes are kept in a local because the report receives only a pointer
    // to them.
    const QByteArray title = localizedString("%@ failed").replace(QStringLiteral("%@"), languageDisplayName()).toUtf8();
    return reportFileError(title.constData(), "Error executing %@ on file %@.", file, runDictionary,
                           platform::Array{languageDisplayName(), platform::Value(file)});
}

// Picks one of three reports by the error's domain and code: the script did not compile, its file
// could not be found, or anything else. The first two name the script by its last known path, the
// third names the rule.
bool ComVantorel_FerloOSAScriptAction::reportLoadFailure(const ComVantorel_FerloOSAScript& held,
                                                         const platform::Error& error, const FilePtr& file,
                                                         platform::Dictionary* runDictionary) const
{
    const QByteArray title = localizedString("%@ failed").replace(QStringLiteral("%@"), languageDisplayName()).toUtf8();
    const QString language = languageDisplayName();
    if (error.domain == ferloOSAScriptErrorDomain && error.code == ferloOSAScriptCompileError) {
        // Not tied to the file's record: the script, not the file, needs mending.
        reportFileError(title.constData(), "Error executing %@ %@ on file %@.", file, nullptr,
                        platform::Array{language, held.lastKnownPath(), platform::Value(file)});
        // False is returned outright here, while the other two cases pass on what the report
        // answers.
        return false;
    }
    if (error.domain == ferloOSAScriptErrorDomain && error.code == ferloOSAScriptLoadError)
        return reportFileError(title.constData(), "Could not locate %@: %@", file, runDictionary,
                               platform::Array{language, held.lastKnownPath()});
    // An error from another domain ends here too, whatever its code. Its description goes to the
    // log, not into the report.
    PemmetLog(QStringLiteral("Could not load embedded OSAScript: %1").arg(error.description));
    const auto owner = rule();
    return reportFileError(title.constData(), "Could not load %@ for rule: %@", file, runDictionary,
                           platform::Array{language, owner ? owner->name() : QString()});
}

bool ComVantorel_FerloOSAScriptAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const auto held = script();
    if (!held)
        return reportFailure(file, runDictionary);
    platform::Error error;
    const auto compiled = held->compiledScript(&error);
    if (!compiled)
        return reportLoadFailure(*held, error, file, runDictionary);

    // These settings serve the call of the handler; readAnswer() asks for the current environment
    // again when it stores the output attributes.
    const Environment::Settings settings = Environment::current();
    const platform::Array arguments{file->path(), Environment::inputValues(*file, *held)};
    const QString handler = languageDisplayName() == QLatin1String("AppleScript") ? QString::fromLatin1(handlerName).toLower()
                                                                                  : QString::fromLatin1(handlerName);
    // Has to exist before the handler runs, since the script may itself move or rename the file.
    // It is consulted only after a successful run.
    ComVantorel_FerloScriptReference::Follower follower(file);
    platform::Value result;
    platform::Dictionary errorInfo;
    if (!compiled->executeHandler(handler, arguments, &result, &errorInfo, settings.execution)) {
        reportFailure(file, runDictionary);
        PemmetLog(QStringLiteral("OSAScript error: %1").arg(platform::Value(errorInfo).description()));
        // Stored after the report, so the script's own error is the one left on the file.
        file->setLastError(ferloErrorWithOSAErrorInfo(errorInfo));
        return false;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: OSAScript executed successfully with file %1. Result: %2")
                      .arg(file->path(), result.description()));
    // Comes before the answer is read, so a "ferloSwitchFile" value has the last word on which
    // item the file data stands for.
    follower.follow(runDictionary);
    // A script need not answer with an object: any other result counts as success, as does a run
    // without a dictionary to write to.
    if (!runDictionary || !result.isDictionary())
        return true;
    return readAnswer(result.toDictionary(), *held, file, runDictionary);
}

// Applies each key as it is read, in the order stop, switch file, output attributes. A bad value
// fails the action but does not undo the keys before it: with a valid "ferloStop" and an empty
// "ferloSwitchFile", the stop flag stays set.
bool ComVantorel_FerloOSAScriptAction::readAnswer(const platform::Dictionary& answer,
                                                  const ComVantorel_FerloOSAScript& held, const FilePtr& file,
                                                  platform::Dictionary* runDictionary) const
{
    if (answer.contains(answerStopKey)) {
        const platform::Value stop = answer.value(answerStopKey);
        if (!stop.isNumber()) {
            logInvalidType(answerStopKey);
            return reportFailure(file, runDictionary);
        }
        // A false answer is written as well, so the script can also clear a flag set earlier in
        // the run.
        runDictionary->setValue(Action::stopKey, stop.toBool());
    }
    if (answer.contains(answerSwitchFileKey)) {
        const std::optional<QString> path = switchPath(answer.value(answerSwitchFileKey));
        if (!path || path->isEmpty()) {
            logInvalidType(answerSwitchFileKey);
            return reportFailure(file, runDictionary);
        }
        file->setURL(QUrl::fromLocalFile(*path));
        setRunFlag(runDictionary, trackOutputFileKey);
        setRunFlag(runDictionary, dirtyKey);
    }
    // The key's presence decides, not its value: if both are there, "ferloExportTokens" is ignored
    // even when the other value turns out to be unusable. An empty key means neither is there, and
    // the output attributes are left alone.
    const QString outputKey = answer.contains(answerOutputAttributesKey) ? answerOutputAttributesKey
                              : answer.contains(answerExportTokensKey)   ? answerExportTokensKey
                                                                   : QString();
    if (!outputKey.isEmpty()
        && !held.applyValuesToOutputAttributes(answer.value(outputKey), Environment::current().outputAttributes)) {
        // Later actions would render tokens the script never set: the action fails.
        logInvalidType(outputKey);
        return reportFailure(file, runDictionary);
    }
    return true;
}
