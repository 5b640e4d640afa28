// Prints the seed of this process's dictionary key indexes in hexadecimal,
// so that tests can compare the seeds of separate processes.

#include "platform/core/DictionaryKeyIndex.h"

#include <cinttypes>
#include <cstdio>

int main()
{
    std::printf("%016" PRIx64 "\n", platform::DictionaryKeyIndex::processSeed());
    return 0;
}
