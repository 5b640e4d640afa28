// A program the bundle tests copy into a fake bundle and run there. It prints
// two lines, the bundle it finds from its executable and the bundle it finds
// from the address of its own code:
//   <bundle path> <bundle identifier>    or    none
#include "platform/system/Bundle.h"

#include <cstdio>
#include <optional>

namespace {

void print(const std::optional<platform::Bundle>& bundle)
{
    if (bundle)
        std::printf("%s %s\n", qPrintable(bundle->bundlePath()), qPrintable(bundle->bundleIdentifier()));
    else
        std::printf("none\n");
}

} // namespace

int main()
{
    print(platform::Bundle::mainBundle());
    print(platform::Bundle::bundleForAddress(reinterpret_cast<const void*>(&print)));
    return 0;
}
