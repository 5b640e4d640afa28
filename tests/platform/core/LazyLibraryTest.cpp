#include "platform/core/LazyLibrary.h"

#include <gtest/gtest.h>

#include <string>

using platform::LazyLibrary;

namespace {

using VersionFunction = const char* (*)();

} // namespace

TEST(LazyLibrary, ResolvesTheFunctionsOfALibraryOpenedBySoname)
{
    LazyLibrary zlib("libz.so.1");
    VersionFunction version = nullptr;
    ASSERT_TRUE(zlib.resolve("zlibVersion", &version)) << zlib.problem().toStdString();
    EXPECT_NE(std::string(version()), "");
    EXPECT_TRUE(zlib.problem().isEmpty());
}

// What cannot be used says why, and nothing is resolved from it.
TEST(LazyLibrary, AMissingLibraryOrSymbolIsAProblemNamingIt)
{
    LazyLibrary missing("libferlo-no-such-library.so.7");
    VersionFunction version = +[]() -> const char* { return "stale"; };
    EXPECT_FALSE(missing.resolve("zlibVersion", &version));
    EXPECT_EQ(version, nullptr);
    EXPECT_TRUE(missing.problem().contains(QLatin1String("libferlo-no-such-library.so.7")));

    LazyLibrary zlib("libz.so.1");
    EXPECT_FALSE(zlib.resolve("ferloNoSuchFunction", &version));
    EXPECT_TRUE(zlib.problem().contains(QLatin1String("ferloNoSuchFunction")));
}
