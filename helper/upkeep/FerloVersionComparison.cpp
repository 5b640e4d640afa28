/*
 * Builds a version object from each string and returns their comparison.
 */
#include "helper/upkeep/FerloVersionComparison.h"

#include "pemmet/Version.h"

int ComVantorel_FerloVersionComparison::compareVersion(const QString& first, const QString& second)
{
    return ComVantorel_PemmetVersion(first).compare(ComVantorel_PemmetVersion(second));
}
