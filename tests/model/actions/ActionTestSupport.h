#pragma once

#include "model/actions/Action.h"

#include "platform/core/ClassRegistry.h"

#include <QString>

#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace actiontest {

using Action = ComVantorel_FerloAction;

// A kind for the tests, "teststamp": it tells the rule what happened through
// the run dictionary, as its options say, the way the real kinds do:
//   "changed" (true)     -> "File Changed"
//   "stop" (true)        -> "Stop"
//   "unavailable" (path) -> the path joins "Unavailable Paths"
//   "fail" (true)        -> the action answers false
class TestStampAction : public Action {
public:
    static QString archivedClassName() { return QStringLiteral("FerloTestStampAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("teststamp"); }

    bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>&,
                           platform::Dictionary* runDictionary) override
    {
        const platform::Dictionary opts = options();
        if (opts.value(QStringLiteral("fail")).toBool())
            return false;
        if (runDictionary) {
            if (opts.value(QStringLiteral("changed")).toBool())
                runDictionary->setValue(fileChangedKey, true);
            if (opts.value(QStringLiteral("stop")).toBool())
                runDictionary->setValue(stopKey, true);
        }
        const QString unavailable = opts.value(QStringLiteral("unavailable")).toString();
        if (!unavailable.isEmpty())
            _addPathToUnavailablePaths(unavailable, runDictionary);
        return true;
    }
};

// Registers the base class and the test kind, once per test program.
inline void registerTestActions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Action::registerClasses();
        platform::ClassRegistry::add<TestStampAction>({Action::archivedClassName()});
        Action::registerActionClass(QStringLiteral("teststamp"), TestStampAction::archivedClassName(),
                                    [] { return std::make_shared<TestStampAction>(); });
    });
}

// A new action of kind T with these fields.
template <typename T = TestStampAction>
std::shared_ptr<T> makeAction(const platform::Value& parameter, const platform::Dictionary& options = {},
                              bool option = false)
{
    auto action = std::make_shared<T>();
    action->setParameter(parameter);
    for (const auto& [key, value] : options)
        action->options().setValue(key, value);
    action->setOption(option);
    return action;
}

} // namespace actiontest
