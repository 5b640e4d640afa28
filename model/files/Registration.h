#pragma once

// Registers the archivable classes of the file and folder model (and, first,
// PemmetKit's) with platform::ClassRegistry, so that keyed archives holding
// them can be written and read. Call it before the first archiving; calling
// it again does nothing.
void ferloRegisterFileModelClasses();
