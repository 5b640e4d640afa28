#pragma once

#include <QString>

// How the update check orders versions: dot-separated parts compared in turn,
// numerically when both are numbers, else as text; a missing part counts as 0,
// so "1.2" and "1.2.0" are the same version.
class ComVantorel_FerloVersionComparison {
public:
    ComVantorel_FerloVersionComparison() = delete;

    // Negative, zero or positive as `first` is older than, the same as or newer than `second`.
    static int compareVersion(const QString& first, const QString& second);
};
