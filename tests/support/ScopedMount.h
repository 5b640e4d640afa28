#pragma once

#include <QByteArray>
#include <QString>

namespace ferlotest {

// A file system mounted for one test and detached when the object goes: a
// small tmpfs, or a bind mount of a folder. Mounting needs privileges (CI
// runs as root); a test skips, showing why(), when isMounted() is false.
class ScopedMount {
public:
    // A tmpfs of a few megabytes at `point` (made when missing).
    static ScopedMount tmpfs(const QString& point);
    // The folder `source` shown again at `point` (made when missing).
    static ScopedMount bind(const QString& source, const QString& point);
    // A small ext4 file system made in the image file `image` with inodes
    // of `inodeSize` bytes (128 keeps no birth times), mounted at `point`
    // through a loop device that goes with the mount.
    static ScopedMount ext4Image(const QString& image, const QString& point, int inodeSize);

    ScopedMount(ScopedMount&& other) noexcept;
    ScopedMount& operator=(ScopedMount&&) = delete;
    ~ScopedMount();

    bool isMounted() const { return mounted_; }
    QString why() const;

    // The volume taken away for a while, as a disk unplugged (its mount
    // point stays, an empty folder), and mounted again at the same place:
    // an image's through a new loop device. Whether it went as asked; why()
    // tells why not.
    bool unmount();
    bool mountAgain();

private:
    ScopedMount(const QString& point, const char* source, const char* type, unsigned long flags);
    explicit ScopedMount(const QString& point) : point_(point.toLocal8Bit()) {}

    QByteArray point_;
    // The image an ext4 volume is mounted from; empty for the others.
    QString image_;
    bool mounted_ = false;
    int error_ = 0;
    QString failure_;
};

} // namespace ferlotest
