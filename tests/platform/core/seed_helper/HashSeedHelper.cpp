// Prints the seed this process hashes outside names with, in hexadecimal,
// so that tests can compare the seeds of separate processes. Given "write",
// it then prints digests of a large dictionary written as a binary and as
// an XML property list, so that tests can tell that what is stored does not
// depend on the seed.

#include "platform/core/ProcessHashSeed.h"
#include "platform/core/PropertyList.h"

#include <QCryptographicHash>
#include <QSet>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// A folder's table as a run leaves it: keys added in no sorted order (so
// that their slots are scattered), some replaced, some removed one by one
// and many in one sweep, so that the index is built, grown and rebuilt.
platform::Dictionary largeTable()
{
    constexpr int count = 5000;
    platform::Dictionary table;
    for (int i = 0; i < count; ++i) {
        const int n = int((qint64(i) * 7919) % count);
        table.setValue(QStringLiteral("file-%1.txt").arg(n), platform::Dictionary{{QStringLiteral("n"), qint64(n)}});
    }
    for (int n = 0; n < count; n += 7)
        table.setValue(QStringLiteral("file-%1.txt").arg(n), QStringLiteral("replaced"));
    for (int n = 3; n < 300; n += 11)
        table.remove(QStringLiteral("file-%1.txt").arg(n));
    QSet<QString> swept;
    for (int n = 1; n < count; n += 5)
        swept.insert(QStringLiteral("file-%1.txt").arg(n));
    table.removeKeys(swept);
    return table;
}

void printDigest(const QByteArray& bytes)
{
    std::printf("%s\n", QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().constData());
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("%016" PRIx64 "\n", platform::processHashSeed());
    if (argc > 1 && std::strcmp(argv[1], "write") == 0) {
        const platform::Value table(largeTable());
        printDigest(platform::PropertyList::write(table, platform::PropertyListFormat::Binary));
        printDigest(platform::PropertyList::write(table, platform::PropertyListFormat::Xml));
    }
    return 0;
}
