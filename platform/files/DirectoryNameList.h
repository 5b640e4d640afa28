#pragma once

#include <QByteArray>

#include <string_view>
#include <vector>

namespace platform {

// The entry names of one folder, packed: all their bytes in one buffer and
// a position per name. A walk holds the names of every folder on its way
// down while it visits them, and a folder of 100,000 files held as a list of
// byte arrays cost 7 MB (an allocation of its own per name); packed, a name
// costs its length and 9 bytes.
class DirectoryNameList {
public:
    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }
    bool isEmpty() const { return starts_.empty(); }
    // The name at `index` (0 <= index < size()), as bytes of its own.
    QByteArray at(qsizetype index) const;
    // The same without a copy: valid while the list lives, and followed by a
    // NUL, so that its data() can go to a system call as it is.
    std::string_view view(qsizetype index) const
    {
        return std::string_view(bytes_.constData() + starts_[static_cast<std::size_t>(index)]);
    }

    // Adds `name`, which holds no NUL byte.
    void append(std::string_view name);
    // Puts the names in byte order and gives back the room not used.
    void sortAndSqueeze();

private:
    // The length of the beginning all names share.
    std::size_t sharedBeginning(const char* bytes) const;
    // A number that orders as the first eight bytes of `name` do.
    static quint64 orderKey(const char* name);

    // Each name followed by a NUL, which ends it.
    QByteArray bytes_;
    std::vector<qsizetype> starts_;
};

} // namespace platform
