/*
 * Registers the widget application's environment during static initialisation, before any test
 * runs.
 */
#include "tests/support/widgets/WidgetApplicationEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ferlotest::WidgetApplicationEnvironment("test_helper_tabbar"));

} // namespace
