#include "tests/platform/ipc/EchoServerProcess.h"

#include "tests/platform/ipc/server/EchoProtocol.h"
#include "tests/support/PrivateBus.h"

namespace {

constexpr int startTimeoutMs = 20000;

} // namespace

EchoServerProcess::~EchoServerProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(startTimeoutMs);
    }
}

bool EchoServerProcess::start(const QString& busAddress)
{
    ferlotest::PrivateBus::killWithParent(process_);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(FERLO_IPC_TEST_SERVER), {busAddress});
    while (!process_.canReadLine() && process_.waitForReadyRead(startTimeoutMs)) {
    }
    if (process_.readLine() == echoprotocol::readyLine())
        return true;
    process_.waitForFinished(startTimeoutMs);
    errorString_ = QStringLiteral("the server did not start: ") + process_.errorString() + QLatin1Char(' ')
                   + QString::fromUtf8(process_.readAllStandardError());
    return false;
}
