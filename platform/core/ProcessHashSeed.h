#pragma once

#include <cstdint>

namespace platform {

// The seed of every hash table this process fills with names from outside
// (file names, keys and texts of a read list): drawn from the kernel's
// random source on first use and the same for the rest of the process.
// Names crafted to share a slot in one process spread in the next, so a
// hostile folder cannot make lookups walk all of its names.
//
// Nothing that is stored may depend on a value hashed with it: it differs
// in every run.
std::uint64_t processHashSeed();

} // namespace platform
