#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace ferlotest {

// The QApplication of a widget test program, made before its first test and
// ended after its last. The program's preferences live in a folder of its
// own (XDG_CONFIG_HOME), so that what one test saves (remembered folders,
// window settings) never reaches another test program or the user's home;
// a test that wants other preferences sets the variable itself. A program registers one, in a file of its own:
//
//   [[maybe_unused]] ::testing::Environment* const applicationEnvironment =
//       ::testing::AddGlobalTestEnvironment(new ferlotest::WidgetApplicationEnvironment("test_x"));
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    explicit WidgetApplicationEnvironment(QByteArray programName) : name_(std::move(programName)) {}
    void SetUp() override;
    void TearDown() override;

private:
    QByteArray name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QApplication> app_;
};

} // namespace ferlotest
