#include "tests/support/widgets/WidgetApplicationEnvironment.h"

namespace ferlotest {

void WidgetApplicationEnvironment::SetUp()
{
    argv_[0] = name_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

void WidgetApplicationEnvironment::TearDown()
{
    app_.reset();
}

} // namespace ferlotest
