#include "platform/metadata/ImageFileIo.h"

#include "platform/metadata/ContentFile.h"

#include <exiv2/error.hpp>

#include <QFile>

#include <cstdio>

#include <cstring>

namespace platform {

namespace {

constexpr qint64 bufferBytes = 16 * 1024;

} // namespace

ImageFileIo::ImageFileIo(const ContentFile& file, qint64 maxMappedBytes) : file_(file), maxMappedBytes_(maxMappedBytes)
{
}

ImageFileIo::~ImageFileIo() = default;

int ImageFileIo::open()
{
    open_ = true;
    position_ = 0;
    eof_ = false;
    return 0;
}

int ImageFileIo::close()
{
    open_ = false;
    munmap();
    return 0;
}

long ImageFileIo::write(const Exiv2::byte*, long)
{
    return 0;
}

long ImageFileIo::write(Exiv2::BasicIo&)
{
    return 0;
}

int ImageFileIo::putb(Exiv2::byte)
{
    return EOF;
}

Exiv2::DataBuf ImageFileIo::read(long count)
{
    // Never more than the rest of the file, whatever a damaged length field asks.
    const long available = long(qMax<qint64>(0, file_.size() - position_));
    Exiv2::DataBuf buffer(qBound(0L, count, available));
    buffer.size_ = read(buffer.pData_, buffer.size_);
    if (buffer.size_ < count)
        eof_ = true;
    return buffer;
}

long ImageFileIo::read(Exiv2::byte* buffer, long count)
{
    if (!open_ || count <= 0)
        return 0;
    const qint64 got = readBuffered(buffer, count);
    if (got < 0) {
        error_ = true;
        return 0;
    }
    position_ += got;
    if (got < count)
        eof_ = true;
    return long(got);
}

qint64 ImageFileIo::readBuffered(Exiv2::byte* buffer, qint64 count)
{
    if (count >= bufferBytes)
        return file_.readAt(position_, reinterpret_cast<char*>(buffer), count);
    const bool buffered = position_ >= bufferStart_ && position_ + count <= bufferStart_ + qint64(buffer_.size());
    if (!buffered) {
        buffer_.resize(std::size_t(bufferBytes));
        const qint64 got = file_.readAt(position_, reinterpret_cast<char*>(buffer_.data()), bufferBytes);
        buffer_.resize(std::size_t(qMax<qint64>(got, 0)));
        bufferStart_ = position_;
        if (got < 0)
            return -1;
    }
    // Fewer than asked only at the end of the file, as readAt answers.
    const qint64 copied = qMin(count, bufferStart_ + qint64(buffer_.size()) - position_);
    std::memcpy(buffer, buffer_.data() + (position_ - bufferStart_), std::size_t(copied));
    return copied;
}

int ImageFileIo::getb()
{
    Exiv2::byte byte = 0;
    return read(&byte, 1) == 1 ? int(byte) : EOF;
}

void ImageFileIo::transfer(Exiv2::BasicIo&)
{
    throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "ImageFileIo::transfer");
}

int ImageFileIo::seek(long offset, Position from)
{
    qint64 base = 0;
    if (from == cur)
        base = position_;
    else if (from == end)
        base = file_.size();
    const qint64 target = base + offset;
    if (target < 0 || target > file_.size())
        return 1;
    position_ = target;
    eof_ = false;
    return 0;
}

Exiv2::byte* ImageFileIo::mmap(bool writeable)
{
    if (writeable)
        throw Exiv2::Error(Exiv2::kerFailedToMapFileForReadWrite, path(), "read-only");
    if (!mapped_.empty())
        return mapped_.data();
    if (file_.size() > maxMappedBytes_ || file_.size() == 0)
        throw Exiv2::Error(Exiv2::kerCallFailed, path(), "mmap", "file too large or empty");
    mapped_.resize(std::size_t(file_.size()));
    const qint64 got = file_.readAt(0, reinterpret_cast<char*>(mapped_.data()), file_.size());
    if (got != file_.size()) {
        mapped_.clear();
        throw Exiv2::Error(Exiv2::kerCallFailed, path(), "read", "file changed while read");
    }
    return mapped_.data();
}

int ImageFileIo::munmap()
{
    std::vector<Exiv2::byte>().swap(mapped_);
    return 0;
}

long ImageFileIo::tell() const
{
    return long(position_);
}

size_t ImageFileIo::size() const
{
    return size_t(file_.size());
}

bool ImageFileIo::isopen() const
{
    return open_;
}

int ImageFileIo::error() const
{
    return error_ ? 1 : 0;
}

bool ImageFileIo::eof() const
{
    return eof_;
}

std::string ImageFileIo::path() const
{
    return QFile::encodeName(file_.path()).toStdString();
}

} // namespace platform
