#pragma once

// How the worker keeps its resident memory near what it holds. A run over
// a large folder holds the records of its file database (one small
// dictionary per file, twice) for its whole length, and makes and lets go
// of large buffers beside them: the database text, the folder listings, the
// list written at the end of a pass. The C library's allocator, left to
// itself, raises the size above which it maps such a buffer apart each time
// one is freed, so later buffers of that size come out of the heap among the
// records and their pages stay resident once freed.
class ComVantorel_FerloWorkerMemory {
public:
    ComVantorel_FerloWorkerMemory() = delete;

    // Buffers above this size are mapped apart and unmapped when freed.
    static constexpr int mapThreshold = 128 * 1024;
    // Free memory above this size at the top of the heap goes back at once.
    static constexpr int trimThreshold = 128 * 1024;

    // Fixes both thresholds for the whole process; the program calls it
    // first thing, before anything large is allocated.
    static void tuneAllocator();
    // Gives the pages of freed memory back to the system, wherever in the
    // heap they lie: after reading a database (the reading's tables and
    // windows are gone, the records stay) and after each pass.
    static void releaseFreedMemory();
};
