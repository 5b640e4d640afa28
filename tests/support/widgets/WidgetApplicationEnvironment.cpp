#include "tests/support/widgets/WidgetApplicationEnvironment.h"

#include <QFile>

namespace ferlotest {

void WidgetApplicationEnvironment::SetUp()
{
    // A copy of the program run under Xvfb shares its first run's folder.
    if (!qEnvironmentVariableIsSet("FERLO_TEST_PROGRAM_CONFIG")) {
        config_ = std::make_unique<QTemporaryDir>();
        if (config_->isValid()) {
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
            qputenv("FERLO_TEST_PROGRAM_CONFIG", "1");
        }
    }
    argv_[0] = name_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

void WidgetApplicationEnvironment::TearDown()
{
    app_.reset();
    config_.reset();
}

} // namespace ferlotest
