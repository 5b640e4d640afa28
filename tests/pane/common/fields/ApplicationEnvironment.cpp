/*
 * Registers the widget application environment with GoogleTest during static initialization,
 * before any test runs.
 */
#include "tests/support/widgets/WidgetApplicationEnvironment.h"

[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ferlotest::WidgetApplicationEnvironment("test_pane_common_fields"));
