#pragma once

namespace platform {

// QtDBus 6.4 works out the D-Bus signature of a registered container type
// (a{sv}, av, ...) on its first use and stores it under a lock that readers
// have already left: two threads marshalling such a type for the first time
// can read a buffer the other has just freed. Working the signatures out
// once, before any thread marshals, avoids that. Cheap after the first call.
void settleTypeSignatures();

} // namespace platform
