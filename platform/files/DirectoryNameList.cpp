#include "platform/files/DirectoryNameList.h"

#include <algorithm>
#include <cstring>

namespace platform {

QByteArray DirectoryNameList::at(qsizetype index) const
{
    const std::string_view name = view(static_cast<std::size_t>(index));
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

void DirectoryNameList::append(std::string_view name)
{
    starts_.push_back(bytes_.size());
    bytes_.append(name.data(), static_cast<qsizetype>(name.size()));
    bytes_.append('\0');
}

void DirectoryNameList::sortAndSqueeze()
{
    bytes_.squeeze();
    starts_.shrink_to_fit();
    // strcmp orders as the names' bytes do (unsigned, a name before the
    // longer ones it begins), without measuring both names at each step.
    const char* bytes = bytes_.constData();
    std::sort(starts_.begin(), starts_.end(),
              [bytes](qsizetype a, qsizetype b) { return std::strcmp(bytes + a, bytes + b) < 0; });
}

std::string_view DirectoryNameList::view(std::size_t index) const
{
    return std::string_view(bytes_.constData() + starts_[index]);
}

} // namespace platform
