#include "tests/worker/testkit/CountingAction.h"

#include "model/files/FileData.h"
#include "model/rules/RuleSet.h"
#include "platform/core/ClassRegistry.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <mutex>

#include <unistd.h>

void CountingAction::registerKind()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ComVantorel_FerloRuleSet::registerClasses();
        platform::ClassRegistry::add<CountingAction>({ComVantorel_FerloAction::archivedClassName()});
        ComVantorel_FerloAction::registerActionClass(QStringLiteral("testcount"), archivedClassName(),
                                                     [] { return std::make_shared<CountingAction>(); });
    });
}

std::shared_ptr<CountingAction> CountingAction::make(const QString& label, const QString& logPath,
                                                     const platform::Dictionary& options)
{
    auto action = std::make_shared<CountingAction>();
    action->setParameter(label);
    action->options().setValue(QStringLiteral("log"), logPath);
    for (const auto& [key, value] : options)
        action->options().setValue(key, value);
    return action;
}

bool CountingAction::executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                       platform::Dictionary* runDictionary)
{
    static std::atomic<int> started{0};
    const int killAt = qEnvironmentVariableIntValue("FERLO_TEST_KILL_AT_ACTION");
    if (killAt > 0 && ++started >= killAt)
        ::kill(::getpid(), SIGKILL);

    const platform::Dictionary opts = options();
    const QString unavailable = opts.value(QStringLiteral("unavailable")).toString();
    if (!unavailable.isEmpty()) {
        _addPathToUnavailablePaths(unavailable, runDictionary);
        return false;
    }
    if (opts.value(QStringLiteral("fail")).toBool())
        return false;
    QFile log(opts.value(QStringLiteral("log")).toString());
    if (log.open(QIODevice::Append)) {
        log.write((parameter().toString() + QLatin1Char(' ') + file->path().section(QLatin1Char('/'), -1)).toUtf8()
                  + '\n');
        log.flush();
        ::fdatasync(log.handle());
    }
    if (runDictionary) {
        if (opts.value(QStringLiteral("changed")).toBool())
            runDictionary->setValue(fileChangedKey, true);
        if (opts.value(QStringLiteral("recurse")).toBool())
            runDictionary->setValue(recurseKey, true);
    }
    return true;
}
