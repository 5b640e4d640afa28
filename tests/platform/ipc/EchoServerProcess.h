#pragma once

#include <QProcess>
#include <QString>

// The test server program running as a child process; killed with this object.
class EchoServerProcess {
public:
    EchoServerProcess() = default;
    ~EchoServerProcess();
    EchoServerProcess(const EchoServerProcess&) = delete;
    EchoServerProcess& operator=(const EchoServerProcess&) = delete;

    // Starts the server on the bus at `busAddress` and waits until it owns its
    // name; false (see errorString()) when it failed or gave up.
    bool start(const QString& busAddress);
    QString errorString() const { return errorString_; }

private:
    QProcess process_;
    QString errorString_;
};
