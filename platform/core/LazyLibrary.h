#pragma once

#include <QString>

namespace platform {

// A shared library that a program opens when a rarely used feature first
// needs it, not at its start, so that starting does not map and relocate it
// and everything it depends on. Opened by soname (the ABI its headers
// describe), with every symbol bound at once, and never closed.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Empty while every step so far worked; otherwise why the library cannot
    // be used.
    const QString& problem() const { return problem_; }

    // Points *function at the library's `name`; false, with problem() set,
    // when the library is not open or has no such symbol.
    template <typename Function>
    bool resolve(const char* name, Function* function)
    {
        *function = reinterpret_cast<Function>(symbol(name));
        return *function != nullptr;
    }

private:
    void* symbol(const char* name);

    QString soname_;
    void* handle_ = nullptr;
    QString problem_;
};

} // namespace platform
