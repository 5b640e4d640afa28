#pragma once

#include <utility>

namespace platform {

// Owns one open file descriptor and closes it when destroyed, so that no early
// return of a file operation leaks a descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool isValid() const { return fd_ >= 0; }
    int get() const { return fd_; }

    // Gives up ownership: the caller closes the answer.
    int release() { return std::exchange(fd_, -1); }

    // Closes the held descriptor (if any) and holds `fd` instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

} // namespace platform
