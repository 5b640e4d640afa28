#pragma once

#include <clocale>
#include <string>

namespace ferlotest {

// Sets the whole process's locale for as long as it lives, the way a user's
// $LANG does at start, and puts the previous one back.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // False when the C library does not know the locale asked for.
    bool isSet() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};

} // namespace ferlotest
