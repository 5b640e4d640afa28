#pragma once

#include <exiv2/basicio.hpp>

#include <QtGlobal>

#include <string>
#include <vector>

namespace platform {

class ContentFile;

// exiv2's reading interface over a ContentFile, so that exiv2 reads the very
// file we opened (not whatever its path names by then) without touching its
// access time. Read-only: every write fails.
//
// Reads go through a buffer of a few kilobytes: exiv2 takes markers and
// fields a byte or a few bytes at a time, and each would otherwise be a
// system call of its own.
//
// Hostile sizes cost nothing: a read never allocates more than the file
// still holds from the current position, and mmap() (which some formats use
// to take the whole file at once) is refused for files larger than
// `maxMappedBytes` instead of mapping them, so that a file truncated while
// read cannot raise SIGBUS.
class ImageFileIo final : public Exiv2::BasicIo {
public:
    ImageFileIo(const ContentFile& file, qint64 maxMappedBytes);
    ~ImageFileIo() override;

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long count) override;
    long write(Exiv2::BasicIo& source) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte* buffer, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& source) override;
    int seek(long offset, Position from) override;
    Exiv2::byte* mmap(bool writeable = false) override;
    int munmap() override;
    long tell() const override;
    size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

private:
    // Up to `count` bytes at the current position into `buffer`; -1 when
    // reading fails. Small reads are served from (and refill) the buffer.
    qint64 readBuffered(Exiv2::byte* buffer, qint64 count);

    const ContentFile& file_;
    qint64 maxMappedBytes_;
    qint64 position_ = 0;
    bool open_ = false;
    bool eof_ = false;
    bool error_ = false;
    std::vector<Exiv2::byte> mapped_;
    std::vector<Exiv2::byte> buffer_; // the file's bytes from bufferStart_
    qint64 bufferStart_ = 0;
};

} // namespace platform
