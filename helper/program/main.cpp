/*
 * Passes the command line on and returns the helper's exit status.
 */
#include "helper/program/HelperApplication.h"

int main(int argc, char** argv)
{
    return FerloHelperApplication::run(argc, argv);
}
