#pragma once

// Registers the archivable classes of tokens and patterns (and, first, those
// of the file model and the index set they use) with platform::ClassRegistry,
// so that keyed archives holding them can be written and read. Call it before
// the first archiving; calling it again does nothing.
void ferloRegisterTokenClasses();
