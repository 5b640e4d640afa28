// Reads and writes a preference domain from a process of its own, so that
// tests can check what one process sees of another's changes.
//
//   ferlo_prefs_helper <folder> <domain> get <key>            prints the value's description
//   ferlo_prefs_helper <folder> <domain> set <key> <integer>
//   ferlo_prefs_helper <folder> <domain> set-many <prefix> <count>   sets <prefix><i> = i
//   ferlo_prefs_helper <folder> <domain> remove <key>
//
// Exit status: 0 done, 1 bad arguments, 2 a write failed, 3 the domain is damaged.

#include "platform/core/PreferenceDomain.h"

#include <QString>

#include <cstdio>

using platform::Error;
using platform::PreferenceDomain;

namespace {

int report(const Error& error, int status)
{
    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 1;
    PreferenceDomain domain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    const QString command = QString::fromLocal8Bit(argv[3]);
    const QString key = QString::fromLocal8Bit(argv[4]);
    Error error;
    if (command == QLatin1String("get")) {
        if (domain.isDamaged())
            return report(domain.damage(), 3);
        std::printf("%s", qPrintable(domain.value(key).description()));
        return 0;
    }
    if (command == QLatin1String("remove"))
        return domain.removeValue(key, &error) ? 0 : report(error, 2);
    if (argc < 6)
        return 1;
    const qint64 number = QString::fromLocal8Bit(argv[5]).toLongLong();
    if (command == QLatin1String("set"))
        return domain.setValue(key, number, &error) ? 0 : report(error, 2);
    if (command == QLatin1String("set-many")) {
        for (qint64 i = 0; i < number; ++i)
            if (!domain.setValue(key + QString::number(i), i, &error))
                return report(error, 2);
        return 0;
    }
    return 1;
}
