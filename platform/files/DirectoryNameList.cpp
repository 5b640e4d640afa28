#include "platform/files/DirectoryNameList.h"

#include <algorithm>
#include <cstring>

namespace platform {

QByteArray DirectoryNameList::at(qsizetype index) const
{
    const std::string_view name = view(index);
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

void DirectoryNameList::append(std::string_view name)
{
    // The name and its NUL copied in one step.
    const qsizetype start = bytes_.size();
    const qsizetype size = static_cast<qsizetype>(name.size());
    starts_.push_back(start);
    bytes_.resize(start + size + 1);
    char* out = bytes_.data() + start;
    std::memcpy(out, name.data(), name.size());
    out[size] = '\0';
}

void DirectoryNameList::sortAndSqueeze()
{
    bytes_.squeeze();
    starts_.shrink_to_fit();
    if (starts_.size() < 2)
        return;
    // The names of one folder often begin alike ("IMG_", "file-00"): that
    // beginning is skipped, and the eight bytes after it, read once per name
    // into a number that orders as they do, settle most comparisons.
    const char* bytes = bytes_.constData();
    const std::size_t shared = sharedBeginning(bytes);
    struct Keyed {
        quint64 key;
        qsizetype start;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(starts_.size());
    for (const qsizetype start : starts_)
        keyed.push_back({orderKey(bytes + start + shared), start});
    const char* rest = bytes + shared + sizeof(quint64);
    std::sort(keyed.begin(), keyed.end(), [rest](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        // Equal keys ending in a zero byte are two names that end alike
        // within them: the same name. Otherwise strcmp orders the rest as
        // the names' bytes do (unsigned, a name before the longer ones it
        // begins).
        return (a.key & 0xFFu) != 0 && std::strcmp(rest + a.start, rest + b.start) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        starts_[i] = keyed[i].start;
}

std::size_t DirectoryNameList::sharedBeginning(const char* bytes) const
{
    const char* first = bytes + starts_.front();
    std::size_t length = std::strlen(first);
    for (const qsizetype start : starts_) {
        const char* name = bytes + start;
        std::size_t same = 0;
        // A name's NUL differs from any byte of the first name before its end.
        while (same < length && name[same] == first[same])
            ++same;
        length = same;
    }
    return length;
}

quint64 DirectoryNameList::orderKey(const char* name)
{
    // Big-endian, padded with zero bytes past the name's end: numbers order
    // as the bytes do, a name before the longer ones it begins.
    quint64 key = 0;
    std::size_t i = 0;
    for (; i < sizeof(quint64) && name[i] != '\0'; ++i)
        key = (key << 8) | static_cast<unsigned char>(name[i]);
    for (; i < sizeof(quint64); ++i)
        key <<= 8;
    return key;
}

} // namespace platform
