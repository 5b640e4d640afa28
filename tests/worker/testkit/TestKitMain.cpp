// The worker program with the tests' action kind registered: the same start-up
// and run as ferloworker, so that tests of the whole process can use rules
// whose actions they can count.

#include "tests/worker/testkit/CountingAction.h"
#include "worker/WorkerMain.h"

int main(int argc, char** argv)
{
    CountingAction::registerKind();
    return ComVantorel_FerloWorkerMain::run(argc, argv);
}
