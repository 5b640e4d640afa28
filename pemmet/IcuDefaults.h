#pragma once

#include <unicode/timezone.h>

#include <memory>
#include <string>

// ICU's default time zone as it is now, and a key that names the default
// locale and zone together: a formatter cached per thread is made again
// when the key differs from the one it was made for.
struct PemmetIcuDefaults {
    std::unique_ptr<icu::TimeZone> zone; // none when ICU cannot make it
    std::string key;
};

PemmetIcuDefaults pemmetCurrentIcuDefaults();
