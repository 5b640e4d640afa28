// The worker program with the tests' action kind registered: the same start-up
// and run as ferloworker, so that tests of the whole process can use rules
// whose actions they can count.
//
// With FERLO_TEST_COPY_ARM=<path>, a copy that writes while a file stands at
// <path> removes that file and kills the program there, its partial copy
// begun, as a logout cuts a copy to a slow disk; the line "during copy
// <name>" is then appended to the file FERLO_TEST_COPY_FIRED names.

#include "tests/worker/testkit/CountingAction.h"
#include "worker/WorkerMain.h"

#include "platform/files/CopyFaultHook.h"

#include <QFile>

#include <csignal>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv)
{
    CountingAction::registerKind();
    const QByteArray arm = qgetenv("FERLO_TEST_COPY_ARM");
    const QByteArray fired = qgetenv("FERLO_TEST_COPY_FIRED");
    std::optional<platform::CopyFaultHook> killInCopy;
    if (!arm.isEmpty()) {
        killInCopy.emplace([arm, fired](const QByteArray& relativePath, qint64) {
            if (::unlink(arm.constData()) != 0)
                return 0;
            QFile log(QFile::decodeName(fired));
            if (log.open(QIODevice::Append))
                log.write("during copy " + relativePath + '\n');
            log.close();
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
    }
    return ComVantorel_FerloWorkerMain::run(argc, argv);
}
