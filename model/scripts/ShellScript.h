#pragma once

#include "model/scripts/ScriptExecutionOptions.h"

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A shell script written inside a rule: the interpreter to run it with and
// the script text. Shell-script actions and conditions run it with the file's
// path as the only argument and read the exit status (0 is success, or a
// match). The class also runs script files kept outside the rule, and holds
// the table of known interpreters that the rule editor uses to colour a
// script and to tell how it names its first argument.
//
// Running. A script always has a time limit (ExecutionOptions: ten minutes
// unless the caller says otherwise): when it passes, the script's process
// group is killed, with whatever the script started, and the run fails. A run
// answers the exit status only when the script ran and exited by itself; a
// run that could not start (an interpreter that does not exist, a script
// file that cannot be written or executed, a start its caller called off in
// ExecutionOptions::beforeRun), that timed out or that a signal
// ended answers no status and an error in "FerloShellScriptDomain", so that
// such a failure is never mistaken for the script's own "no".
//
// In debug mode what the script writes to standard output and standard error
// is logged, interleaved, as "DEBUG: == script output ==\n...\n== End script
// output ==" (the first MiB of it); otherwise it is discarded.
//
// Keyed coding: class "ComVantorel_FerloShellScript", keys "shell" (string)
// and "script" (data, the script as UTF-8); a field that is not set is not
// written. Decoding refuses other kinds under these keys.
//
// Identity: equal shells and equal script data (an unset field equals only
// an unset one); the description, which enters the rule's signature, is
// "<shell>:<MD5 of the script data, lower-case hex>", "(null)" standing for
// an unset shell and an unset script digesting as an empty one.
class ComVantorel_FerloShellScript final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloShellScript"); }
    static QString errorDomain() { return QStringLiteral("FerloShellScriptDomain"); }

    enum ErrorCode : long long {
        ErrorCouldNotRun = -900,    // the script could not be written out or its program not started
        ErrorTimedOut = -901,       // it outlived its time limit and was killed
        ErrorEndedBySignal = -902,  // a signal ended it before it exited
    };

    using ExecutionOptions = ComVantorel_FerloScriptExecutionOptions;

    // The file name an embedded script is written to.
    static QString scriptFileName() { return QStringLiteral("ferloscript.sh"); }

    // A new script with empty text and the default interpreter: the user's
    // login shell when it is an interpreter of the table and exists, else
    // "/bin/bash". (A login shell such as nologin or false would make every
    // script fail.)
    ComVantorel_FerloShellScript();
    ComVantorel_FerloShellScript(const QString& shell, const QByteArray& scriptData);

    // The interpreter's full path; empty when not set (runs use "/bin/bash").
    QString shell() const { return shell_.value_or(QString()); }
    void setShell(const QString& shell) { shell_ = shell; }
    // The script text as UTF-8; empty when not set.
    QByteArray scriptData() const { return scriptData_.value_or(QByteArray()); }
    void setScriptData(const QByteArray& data) { scriptData_ = data; }
    QString scriptText() const { return QString::fromUtf8(scriptData()); }
    QString ferloSearchText() const { return scriptText(); }

    // Whether a file exists at the shell's path.
    bool isValid() const;
    QString signature() const { return description(); }

    // Runs the embedded script: writes it to "ferloscript.sh" in a private
    // temporary folder, runs it with the shell ("/bin/bash" when none is set;
    // the value itself is left unchanged) and `arguments`, and removes the
    // folder. Answers the exit status, or none with *error (see above).
    std::optional<int> executeWithArguments(const QStringList& arguments, platform::Error* error,
                                            const ExecutionOptions& options = ExecutionOptions()) const;

    // Runs the script file at `scriptPath`. With an interpreter, the program
    // is the interpreter and its arguments are the table entry's
    // "extraArguments", its "executeFileFlag", the script path and then
    // `arguments` (an interpreter not in the table gets only the script path
    // and `arguments`); without one, the script file is run itself with
    // `arguments`. Answers as executeWithArguments.
    static std::optional<int> executeScript(const QString& scriptPath, const QString& interpreter,
                                            const QStringList& arguments, platform::Error* error,
                                            const ExecutionOptions& options = ExecutionOptions());

    // The known interpreters, keyed by the interpreter's file name (the last
    // component of a shell path); several names share one entry. Entry keys:
    // "name", "syntaxDefinition", "fileExtension", "firstArgumentDescription",
    // "executeCommandFlag", "executeFileFlag", "extraArguments" (array), each
    // present only where the interpreter has it. Besides the classic names
    // (bash, sh, csh, tcsh, zsh, ksh, awk, gawk, nawk, perl, php, python,
    // ruby), the names these interpreters go by on Debian share their
    // entries: "dash" (what /bin/sh is) that of sh, "mawk" (the default awk)
    // that of awk, "python3" (Debian has no plain "python") that of python.
    // Built once per process; each call answers a deep copy, so that no
    // caller can change what the others read.
    static platform::Dictionary scriptInterpreterTable();

    // The interpreter programs of the table found on this system, as
    // (file name, path) pairs in the table's order: each name is looked for
    // in /usr/local/bin, /usr/bin and /bin; "python" stands for python3 where
    // there is no plain python. For offering interpreters in the editor.
    static QList<std::pair<QString, QString>> installedInterpreters();

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    std::optional<QString> shell_;
    std::optional<QByteArray> scriptData_;
};
