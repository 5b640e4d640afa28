#include "tests/support/TestKeyring.h"
#include "tests/support/widgets/WidgetApplicationEnvironment.h"

namespace {

// Every form looks its password up: the tests' keyring must be there before
// the first look-up, or the bus would start a keyring of its own.
class KeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The copy of the program that runs on a bus without a keyring.
        if (!qEnvironmentVariableIsSet("FERLO_REMOTE_TEST_NO_KEYRING"))
            ferlotest::TestKeyring::shared();
    }
};

[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ferlotest::WidgetApplicationEnvironment("test_helper_remote"));
[[maybe_unused]] ::testing::Environment* const keyringEnvironment =
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

} // namespace
