#pragma once

#include <QtGlobal>

#include <exception>

// Work the rule editor starts from the event loop (a click, a drop, an
// answer): whatever goes wrong is logged with `what` and stays here, since
// nothing may throw through Qt's event loop.
template <typename Work>
void ferloGuardedWork(const char* what, Work&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        qWarning("Rule editor: %s failed: %s", what, error.what());
    } catch (...) {
        qWarning("Rule editor: %s failed", what);
    }
}
