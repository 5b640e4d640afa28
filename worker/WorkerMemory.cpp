/*
 * Limits how much freed memory stays resident, through the C library's process-wide malloc
 * controls.
 */
#include "worker/WorkerMemory.h"

#include <malloc.h>

void ComVantorel_FerloWorkerMemory::tuneAllocator()
{
    ::mallopt(M_MMAP_THRESHOLD, mapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

void ComVantorel_FerloWorkerMemory::releaseFreedMemory()
{
    ::malloc_trim(0);
}
