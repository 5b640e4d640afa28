#pragma once

#include <QByteArrayView>

// Writes bytes to a file descriptor completely: one write() may take only part
// of them (a pipe takes what fits), a signal may interrupt it, and a descriptor
// the reader made non-blocking answers EAGAIN until the reader catches up.
class OutputWriter {
public:
    // False with the errno value in `errorNumber` when the bytes cannot all be
    // written (EPIPE when the reader has gone, EFBIG past a file-size limit, ...).
    static bool writeAll(int fd, QByteArrayView bytes, int* errorNumber);

private:
    static bool waitUntilWritable(int fd, int* errorNumber);
};
