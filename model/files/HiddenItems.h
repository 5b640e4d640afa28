#pragma once

// Whether a walk offers hidden items (names beginning with ".") together with
// everything below them. A walk offers them unless its caller leaves them out:
// whether hidden items count is the caller's decision ("Scan Invisibles" of a
// pass), never the walk's.
enum class ComVantorel_FerloHiddenItems { included, leftOut };
