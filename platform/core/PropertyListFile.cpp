#include "platform/core/PropertyListFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListXmlFastReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace platform {

namespace {

// How far the text is read ahead of the reader: four of its reports, so
// that only an element of more than about 768 KB of text without an inner
// element (which no list of ours holds) makes the reader fail and the file
// be read whole, while no more than 1 MB of the text is resident beside the
// records read from it.
constexpr qsizetype readAhead = 4 * PropertyListXmlFastReader::reachedStep;

// The text of an open file in anonymous memory of its own size, filled as
// the reading goes and given back (MADV_DONTNEED) behind it. What was never
// filled reads as zero bytes, which no XML holds, so a file cut short while
// read fails the reading rather than answering part of a list.
class TextWindow {
public:
    TextWindow(int fd, qsizetype size) : fd_(fd), size_(size)
    {
        void* base = size > 0 ? ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                              : MAP_FAILED;
        base_ = base == MAP_FAILED ? nullptr : static_cast<char*>(base);
    }
    ~TextWindow()
    {
        if (base_)
            ::munmap(base_, static_cast<std::size_t>(size_));
        ::close(fd_);
    }
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    bool isValid() const { return base_ != nullptr && !failed_; }
    QByteArray text() const { return QByteArray::fromRawData(base_, size_); }

    // Fills the text up to `offset` + readAhead and gives back the pages before `offset`.
    void reach(qsizetype offset)
    {
        const qsizetype wanted = std::min(size_, offset + readAhead);
        while (!failed_ && filled_ < wanted) {
            const ssize_t got = ::read(fd_, base_ + filled_, static_cast<std::size_t>(wanted - filled_));
            if (got < 0 && errno == EINTR)
                continue;
            failed_ = got <= 0;
            filled_ += std::max<ssize_t>(got, 0);
        }
        const qsizetype page = ::sysconf(_SC_PAGESIZE);
        const qsizetype behind = offset / page * page;
        if (behind > dropped_) {
            ::madvise(base_ + dropped_, static_cast<std::size_t>(behind - dropped_), MADV_DONTNEED);
            dropped_ = behind;
        }
    }

    // Whether the whole file was read and it ends where it did when opened.
    bool readToEnd()
    {
        char extra = 0;
        ssize_t got = 0;
        do
            got = ::read(fd_, &extra, 1);
        while (got < 0 && errno == EINTR);
        return !failed_ && filled_ == size_ && got == 0;
    }

private:
    int fd_;
    qsizetype size_;
    char* base_ = nullptr;
    qsizetype filled_ = 0;
    qsizetype dropped_ = 0;
    bool failed_ = false;
};

// The list read by the fast reader through a window, or none.
std::optional<Value> readWindowed(const QString& path, qint64 maxBytes, qsizetype spareKeys,
                                  const QStringList& knownTexts)
{
    struct stat status {};
    const int fd = AtomicFile::openForReading(path, 0, maxBytes, &status, nullptr);
    if (fd < 0)
        return std::nullopt;
    TextWindow window(fd, static_cast<qsizetype>(status.st_size));
    if (!window.isValid())
        return std::nullopt;
    window.reach(0);
    const QByteArray text = window.text();
    if (text.startsWith("bplist"))
        return std::nullopt;
    std::optional<Value> root =
        PropertyListXmlFastReader::read(text, [&window](qsizetype offset) { window.reach(offset); }, spareKeys,
                                        knownTexts);
    if (!root || !window.readToEnd())
        return std::nullopt;
    return root;
}

} // namespace

Value PropertyListFile::read(const QString& path, qint64 maxBytes, Error* error, qsizetype spareKeys,
                             const QStringList& knownTexts)
{
    if (std::optional<Value> root = readWindowed(path, maxBytes, spareKeys, knownTexts))
        return std::move(*root);
    QByteArray data;
    if (!AtomicFile::read(path, maxBytes, &data, error))
        return Value();
    return PropertyList::read(data, error);
}

} // namespace platform
