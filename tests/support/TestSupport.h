#pragma once

#include <QString>
#include <QStringList>

namespace ferlotest {

// The build's top folder, where helper programs of the tests are found.
QString binaryDir();

// Runs `program` with `arguments`, waits up to `timeoutMs`, and answers its exit
// code (-1 when it could not start, crashed or timed out); output goes to `output`.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               int timeoutMs = 30000);

} // namespace ferlotest
