#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

namespace ferlotest {

// Ends `application` when its standard input closes: how a helper program of
// the tests learns that the test which started it is gone. Keep the answer
// alive while the application runs.
inline std::unique_ptr<QSocketNotifier> quitWhenStandardInputCloses(QCoreApplication& application)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, &application, [&application] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    return input;
}

} // namespace ferlotest
