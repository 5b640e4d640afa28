#include "model/scripts/ShellScript.h"

#include "model/scripts/PrivateScriptFile.h"

#include "pemmet/Logging.h"

#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/UserAccount.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

const QString shellKey = QStringLiteral("shell");
const QString scriptKey = QStringLiteral("script");
const QString fallbackShell = QStringLiteral("/bin/bash");

// In debug mode the script's output is logged; more than this is dropped.
constexpr qsizetype maxLoggedOutputBytes = 1024 * 1024;

platform::Dictionary interpreterEntry(std::initializer_list<platform::Dictionary::Entry> entries)
{
    return platform::Dictionary(entries);
}

platform::Dictionary buildInterpreterTable()
{
    using platform::Array;
    using platform::Value;
    const auto s = [](const char* text) { return Value(QString::fromUtf8(text)); };
    const platform::Dictionary bash = interpreterEntry({{"name", s("bash")}, {"syntaxDefinition", s("bash")},
                                                        {"fileExtension", s("sh")}, {"firstArgumentDescription", s("$1")},
                                                        {"executeCommandFlag", s("-c")},
                                                        {"extraArguments", Array{s("-l")}}});
    const platform::Dictionary csh =
        interpreterEntry({{"name", s("csh")}, {"fileExtension", s("csh")}, {"executeCommandFlag", s("-c")}});
    const platform::Dictionary zsh = interpreterEntry({{"name", s("zsh")}, {"fileExtension", s("zsh")},
                                                       {"executeCommandFlag", s("-c")},
                                                       {"extraArguments", Array{s("-l")}}});
    const platform::Dictionary ksh =
        interpreterEntry({{"name", s("ksh")}, {"fileExtension", s("ksh")}, {"executeCommandFlag", s("-c")}});
    const platform::Dictionary awk = interpreterEntry({{"name", s("awk")}, {"syntaxDefinition", s("awk")},
                                                       {"fileExtension", s("awk")},
                                                       {"firstArgumentDescription", s("ARGV[1]")},
                                                       {"executeFileFlag", s("-f")}});
    const platform::Dictionary perl = interpreterEntry({{"name", s("perl")}, {"syntaxDefinition", s("perl")},
                                                        {"fileExtension", s("pl")},
                                                        {"firstArgumentDescription", s("$ARGV[0]")}});
    const platform::Dictionary php = interpreterEntry({{"name", s("php")}, {"syntaxDefinition", s("php")},
                                                       {"fileExtension", s("php")},
                                                       {"firstArgumentDescription", s("$argv[1]")}});
    const platform::Dictionary python = interpreterEntry({{"name", s("python")}, {"syntaxDefinition", s("python")},
                                                          {"fileExtension", s("py")},
                                                          {"firstArgumentDescription", s("sys.argv[1]")}});
    const platform::Dictionary ruby = interpreterEntry({{"name", s("ruby")}, {"syntaxDefinition", s("ruby")},
                                                        {"fileExtension", s("rb")},
                                                        {"firstArgumentDescription", s("ARGV[0]")}});
    return platform::Dictionary{
        {"bash", bash}, {"sh", bash},     {"dash", bash},     {"csh", csh},       {"tcsh", csh},
        {"zsh", zsh},   {"ksh", ksh},     {"awk", awk},       {"gawk", awk},      {"nawk", awk},
        {"mawk", awk},  {"perl", perl},   {"php", php},       {"python", python}, {"python3", python},
        {"ruby", ruby},
    };
}

QString interpreterName(const QString& shellPath)
{
    return shellPath.section(QLatin1Char('/'), -1);
}

// The arguments an interpreter gets before the script path.
QStringList leadingArguments(const QString& interpreter)
{
    const platform::Dictionary entry =
        ComVantorel_FerloShellScript::scriptInterpreterTable().value(interpreterName(interpreter)).toDictionary();
    QStringList arguments;
    for (const platform::Value& extra : entry.value(QStringLiteral("extraArguments")).toArray())
        arguments << extra.toString();
    const QString fileFlag = entry.value(QStringLiteral("executeFileFlag")).toString();
    if (!fileFlag.isEmpty())
        arguments << fileFlag;
    return arguments;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString defaultShell()
{
    const QString login = platform::UserAccount::loginShell();
    if (!login.isEmpty() && ComVantorel_FerloShellScript::scriptInterpreterTable().contains(interpreterName(login))
        && isExecutableFile(login))
        return login;
    return fallbackShell;
}

platform::Error runError(ComVantorel_FerloShellScript::ErrorCode code, const QString& description)
{
    return {ComVantorel_FerloShellScript::errorDomain(), code, description};
}

void logOutput(const platform::ProcessRunner::Result& result)
{
    QString output = QString::fromUtf8(result.standardOutput);
    if (result.outputTruncated)
        output += QStringLiteral("\n[output after the first %1 bytes not shown]").arg(maxLoggedOutputBytes);
    PemmetLog(QStringLiteral("DEBUG: == script output ==\n%1\n== End script output ==").arg(output));
}

// The exit status of a finished run, or none with *error.
std::optional<int> statusOf(const platform::ProcessRunner::Result& result, const QString& what, double timeout,
                            platform::Error* error)
{
    if (!result.started) {
        PemmetLog(QStringLiteral("Exception caught while executing shell script: %1").arg(result.error.description));
        platform::fail(error, runError(ComVantorel_FerloShellScript::ErrorCouldNotRun,
                                       QStringLiteral("Could not run %1: %2").arg(what, result.error.description)));
        return std::nullopt;
    }
    if (result.timedOut) {
        const QString text = QStringLiteral("The shell script %1 did not finish within %2 seconds and was killed.")
                                 .arg(what, platform::formatReal(timeout));
        PemmetLog(text);
        platform::fail(error, runError(ComVantorel_FerloShellScript::ErrorTimedOut, text));
        return std::nullopt;
    }
    if (!result.exited) {
        const QString text = result.signal ? QStringLiteral("The shell script %1 was ended by signal %2.")
                                                 .arg(what).arg(result.signal)
                                           : QStringLiteral("The shell script %1 ended without an exit status: %2")
                                                 .arg(what, result.error.description);
        PemmetLog(text);
        platform::fail(error, runError(ComVantorel_FerloShellScript::ErrorEndedBySignal, text));
        return std::nullopt;
    }
    return result.exitCode;
}

} // namespace

ComVantorel_FerloShellScript::ComVantorel_FerloShellScript() : shell_(defaultShell()), scriptData_(QByteArray()) {}

ComVantorel_FerloShellScript::ComVantorel_FerloShellScript(const QString& shell, const QByteArray& scriptData)
    : shell_(shell), scriptData_(scriptData)
{
}

bool ComVantorel_FerloShellScript::isValid() const
{
    return shell_ && !shell_->isEmpty() && QFileInfo::exists(*shell_);
}

platform::Dictionary ComVantorel_FerloShellScript::scriptInterpreterTable()
{
    static const platform::Dictionary table = buildInterpreterTable();
    return table.deepCopy();
}

QList<std::pair<QString, QString>> ComVantorel_FerloShellScript::installedInterpreters()
{
    static const char* const names[] = {"bash", "sh",   "csh",  "tcsh", "zsh", "ksh", "awk",
                                        "gawk", "nawk", "perl", "php",  "python", "ruby"};
    static const char* const folders[] = {"/usr/local/bin/", "/usr/bin/", "/bin/"};
    const auto find = [](const QString& name) {
        for (const char* folder : folders) {
            const QString path = QString::fromLatin1(folder) + name;
            if (isExecutableFile(path))
                return path;
        }
        return QString();
    };
    QList<std::pair<QString, QString>> found;
    for (const char* name : names) {
        const QString program = QString::fromLatin1(name);
        QString path = find(program);
        if (path.isEmpty() && program == QLatin1String("python"))
            path = find(QStringLiteral("python3"));
        if (!path.isEmpty())
            found.append({program, path});
    }
    return found;
}

std::optional<int> ComVantorel_FerloShellScript::executeScript(const QString& scriptPath, const QString& interpreter,
                                                               const QStringList& arguments, platform::Error* error,
                                                               const ExecutionOptions& options)
{
    platform::ProcessRunner::Request request;
    if (interpreter.isEmpty()) {
        request.program = scriptPath;
    } else {
        request.program = interpreter;
        request.arguments = leadingArguments(interpreter) << scriptPath;
    }
    request.arguments += arguments;
    const bool debug = pemmetDebugOn();
    request.collectOutput = debug;
    request.errorOutput =
        debug ? platform::ProcessRunner::ErrorOutput::Merge : platform::ProcessRunner::ErrorOutput::Discard;
    request.maxOutputBytes = maxLoggedOutputBytes;
    request.timeoutSeconds = options.timeoutSeconds;
    if (options.beforeRun)
        request.beforeExec = [&options](pid_t pid) { return options.beforeRun(pid); };

    const platform::ProcessRunner::Result result = platform::ProcessRunner::run(request);
    if (debug && result.started)
        logOutput(result);
    const QString what = interpreter.isEmpty() ? scriptPath : QStringLiteral("%1 with %2").arg(scriptPath, interpreter);
    return statusOf(result, what, options.timeoutSeconds, error);
}

std::optional<int> ComVantorel_FerloShellScript::executeWithArguments(const QStringList& arguments,
                                                                      platform::Error* error,
                                                                      const ExecutionOptions& options) const
{
    platform::Error writeError;
    const auto file = ComVantorel_FerloPrivateScriptFile::create(options.temporaryDirectory, scriptFileName(),
                                                                 scriptData(), &writeError);
    if (!file) {
        PemmetLog(QStringLiteral("Could not write script out to temp file: %1").arg(writeError.description));
        platform::fail(error, runError(ErrorCouldNotRun, QStringLiteral("Could not write the shell script to a "
                                                                        "temporary file: %1")
                                                             .arg(writeError.description)));
        return std::nullopt;
    }
    const QString interpreter = shell().isEmpty() ? fallbackShell : shell();
    return executeScript(file->path(), interpreter, arguments, error, options);
}

bool ComVantorel_FerloShellScript::isEqual(const platform::Object& other) const
{
    if (this == &other)
        return true;
    const auto* script = dynamic_cast<const ComVantorel_FerloShellScript*>(&other);
    return script && script->shell_ == shell_ && script->scriptData_ == scriptData_;
}

std::size_t ComVantorel_FerloShellScript::hash() const
{
    return qHash(shell()) ^ qHash(scriptData());
}

QString ComVantorel_FerloShellScript::description() const
{
    const QByteArray digest = QCryptographicHash::hash(scriptData(), QCryptographicHash::Md5).toHex();
    return (shell_ ? *shell_ : QStringLiteral("(null)")) + QLatin1Char(':') + QString::fromLatin1(digest);
}

platform::ObjectPtr ComVantorel_FerloShellScript::copy() const
{
    return std::make_shared<ComVantorel_FerloShellScript>(*this);
}

void ComVantorel_FerloShellScript::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (shell_)
        coder.encodeObject(shellKey, *shell_);
    if (scriptData_)
        coder.encodeObject(scriptKey, *scriptData_);
}

bool ComVantorel_FerloShellScript::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value shell = coder.decodeObject(shellKey);
    const platform::Value script = coder.decodeObject(scriptKey);
    if ((!shell.isNull() && !shell.isString()) || (!script.isNull() && !script.isData())) {
        coder.failWithError({QString::fromLatin1(platform::keyedarchive::errorDomain),
                             platform::keyedarchive::errorCodeCorrupt,
                             QStringLiteral("A shell script's \"shell\" must be text and its \"script\" data.")});
        return false;
    }
    shell_.reset();
    scriptData_.reset();
    if (shell.isString())
        shell_ = shell.toString();
    if (script.isData())
        scriptData_ = script.toData();
    return true;
}
