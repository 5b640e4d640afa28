/*
 * Process entry point that hands the command line to the worker and returns its result as the exit
 * status.
 */
#include "worker/WorkerMain.h"

int main(int argc, char** argv)
{
    return ComVantorel_FerloWorkerMain::run(argc, argv);
}
