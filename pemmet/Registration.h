#pragma once

// Registers PemmetKit's archivable classes (unit, measurement, sequence,
// path set, file alias, media container specifier) with platform::ClassRegistry, so that keyed archives holding
// them can be written and read. Call it before the first archiving; calling
// it again does nothing.
void pemmetRegisterClasses();
