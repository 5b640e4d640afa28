#pragma once

// The real program cut by a rule's own script (killed, or stopped as "Stop
// Ferlo" stops it), then started as the scheduler starts it, run after run.
// A script kills the program with `kill -9 $PPID`: it runs as a child of the
// program, in a group of its own, so it lives on to say what it did.

#include "tests/worker/OwnOutputFixture.h"

namespace ferlotest {

class KillTableFixture : public OwnOutputFixture {
protected:
    void SetUp() override
    {
        OwnOutputFixture::SetUp();
        appended = base + QStringLiteral("/appended");
        marker = base + QStringLiteral("/killed");
    }

    // Sends `signal` to the program running the script, the first time only:
    // a marker left beside the test tells the later runs it was done.
    QString killOnce(const char* signal = "9") const
    {
        return QStringLiteral("[ -e '%1' ] || { : > '%1'; kill -%2 $PPID; }\n").arg(marker, QLatin1String(signal));
    }
    // As killOnce, once for each name the script is given.
    QString killOncePerName() const
    {
        return QStringLiteral("m='%1-'\"$(basename \"$1\")\"\n[ -e \"$m\" ] || { : > \"$m\"; kill -9 $PPID; }\n")
            .arg(marker);
    }
    // Fails until `flag` exists.
    static QString failUntil(const QString& flag) { return QStringLiteral("[ -e '%1' ] || exit 1\n").arg(flag); }
    static platform::Value scriptAction(const QString& body) { return platform::Value(shellScriptAction(body)); }
    // Appends `line` to the file, and "<line> <name>" to a log outside the
    // folder, so that the runs of the action can be counted.
    platform::Value appendAction(const QString& line) const
    {
        return scriptAction(
            QStringLiteral("echo %1 >> \"$1\"\necho \"%1 $(basename \"$1\")\" >> '%2'\n").arg(line, appended));
    }
    static QString rewrite() { return QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n"); }

    static ComVantorel_FerloRulePtr namedRule(const QString& name, const QString& extension,
                                              const platform::Array& actions)
    {
        auto rule = extensionRule(extension, actions);
        rule->setName(name);
        return rule;
    }

    QStringList appendedLines() const
    {
        return QString::fromUtf8(readAll(appended)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The first run, which the rule's script kills (SIGKILL) or stops
    // (SIGTERM: the program ends as a caught signal ends it, with status 1).
    void runKilled()
    {
        const Ending ending = runProgram(realWorker, {folder->identifier()});
        ASSERT_TRUE(ending.status == QProcess::CrashExit || ending.code == 1)
            << "the script was to kill the program; it ended with " << ending.code;
    }

    QString appended;
    QString marker;
};

} // namespace ferlotest
