// exiv2's reading interface over an opened file: byte and block reads, seeks
// and the whole-file view give the file's bytes however they are mixed,
// through its read buffer, and the end of the file is reported where it is.

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/ImageFileIo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using platform::ContentFile;
using platform::ImageFileIo;

namespace {

// 40 KiB of bytes that differ from their neighbours, so that a read from a
// wrong offset shows.
QByteArray patternBytes()
{
    QByteArray bytes(40 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

TEST(ImageFileIoTest, MixedReadsGiveTheFileBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = patternBytes();
    QFile file(dir.filePath(QStringLiteral("image.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const std::optional<ContentFile> content = ContentFile::open(file.fileName(), nullptr);
    ASSERT_TRUE(content);
    ImageFileIo io(*content, 1 << 20);
    ASSERT_EQ(io.open(), 0);

    const auto at = [&](qint64 offset) { return int(static_cast<unsigned char>(bytes.at(qsizetype(offset)))); };
    // Byte by byte across the buffer's end.
    for (qint64 offset = 0; offset < 17 * 1024; ++offset)
        ASSERT_EQ(io.getb(), at(offset)) << offset;
    // A small read reaching past what is buffered, then a large one.
    Exiv2::byte small[100];
    ASSERT_EQ(io.seek(16 * 1024 - 10, Exiv2::BasicIo::beg), 0);
    ASSERT_EQ(io.read(small, 100), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(int(small[i]), at(16 * 1024 - 10 + i)) << i;
    std::vector<Exiv2::byte> large(20 * 1024);
    ASSERT_EQ(io.read(large.data(), long(large.size())), long(large.size()));
    for (std::size_t i = 0; i < large.size(); ++i)
        ASSERT_EQ(int(large[i]), at(16 * 1024 + 90 + qint64(i))) << i;
    EXPECT_EQ(io.tell(), 16 * 1024 + 90 + 20 * 1024);

    // Backwards, relative to the current position, then to the end.
    ASSERT_EQ(io.seek(-5000, Exiv2::BasicIo::cur), 0);
    EXPECT_EQ(io.getb(), at(16 * 1024 + 90 + 20 * 1024 - 5000));
    ASSERT_EQ(io.seek(-3, Exiv2::BasicIo::end), 0);
    Exiv2::byte tail[10];
    EXPECT_EQ(io.read(tail, 10), 3);
    EXPECT_EQ(int(tail[2]), at(bytes.size() - 1));
    EXPECT_TRUE(io.eof());
    EXPECT_EQ(io.getb(), EOF);

    // The whole-file view agrees with what the reads gave.
    const Exiv2::byte* whole = io.mmap();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(whole), bytes.size()), bytes);
    EXPECT_EQ(io.close(), 0);
}
