#include "tools/ferloimporter/ImporterTool.h"

int main(int argc, char** argv)
{
    return ImporterTool::run(argc, argv);
}
