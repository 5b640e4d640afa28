#pragma once

#include <QByteArray>
#include <QString>

namespace ferlotest {

// Counts the times one file is opened, by anyone and in any way, from the
// counter's making on: the kernel tells through inotify on the file's
// folder, so a file written anew by a rename is still followed (a watch on
// the file itself would not be).
//
//     ferlotest::OpenCounter opened(database);
//     ASSERT_TRUE(opened.isValid());
//     ... ;
//     EXPECT_EQ(opened.count(), 1);
class OpenCounter {
public:
    explicit OpenCounter(const QString& path);
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Whether the folder is watched.
    bool isValid() const { return fd_ >= 0; }
    // The opens so far.
    int count();

private:
    int fd_;
    QByteArray name_;
    int opened_ = 0;
};

} // namespace ferlotest
