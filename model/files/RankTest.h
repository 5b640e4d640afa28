#pragma once

#include "model/files/FileData.h"

#include <limits>

// The "is in the top" test of conditions, on a file's rank among its ranked
// siblings (0 for the largest value; see ComVantorel_FerloFileData::getRank).
class ComVantorel_FerloRankTest {
public:
    ComVantorel_FerloRankTest() = delete;

    // `n` > 0: among the first n; `n` < 0: among the last -n (all of them
    // when -n is at least `count`); 0 matches nothing, and neither does a
    // file without a rank (ComVantorel_FerloFileData::notFound).
    static bool isInTheTop(quint64 rank, quint64 count, qint64 n)
    {
        if (rank == ComVantorel_FerloFileData::notFound || rank >= count || n == 0)
            return false;
        if (n > 0)
            return rank < quint64(n);
        const quint64 fromEnd = n == std::numeric_limits<qint64>::min() ? quint64(n) : quint64(-n);
        return fromEnd >= count || rank >= count - fromEnd;
    }
};
