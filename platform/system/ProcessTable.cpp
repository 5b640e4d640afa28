#include "platform/system/ProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace platform {

namespace {

// /proc/<pid>/stat: "pid (comm) state ppid ...", where comm may hold spaces
// and parentheses, so the fields are counted from the last ')'.
std::optional<ProcessTable::Facts> parseStat(pid_t pid, const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After comm: state(0) ppid(1) pgrp(2) ... starttime(19).
    if (fields.size() < 20)
        return std::nullopt;
    ProcessTable::Facts facts;
    facts.pid = pid;
    facts.zombie = fields.at(0) == "Z" || fields.at(0) == "X";
    bool parentOk = false;
    bool groupOk = false;
    bool startOk = false;
    facts.parent = pid_t(fields.at(1).toLongLong(&parentOk));
    facts.group = pid_t(fields.at(2).toLongLong(&groupOk));
    facts.startTicks = fields.at(19).toULongLong(&startOk);
    if (!parentOk || !groupOk || !startOk)
        return std::nullopt;
    return facts;
}

// The processes of this machine that `wanted` accepts.
QList<ProcessTable::Facts> matching(const std::function<bool(const ProcessTable::Facts&)>& wanted)
{
    QList<ProcessTable::Facts> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t candidate = pid_t(entry.toLongLong(&number));
        if (!number)
            continue;
        const std::optional<ProcessTable::Facts> process = ProcessTable::facts(candidate);
        if (process && wanted(*process))
            found.append(*process);
    }
    return found;
}

} // namespace

std::optional<ProcessTable::Facts> ProcessTable::facts(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return parseStat(pid, stat.read(4096));
}

QList<ProcessTable::Facts> ProcessTable::childrenOf(pid_t pid)
{
    return matching([pid](const Facts& process) { return process.parent == pid; });
}

QList<ProcessTable::Facts> ProcessTable::runningInGroup(pid_t group)
{
    return matching([group](const Facts& process) { return process.group == group && !process.zombie; });
}

bool ProcessTable::isRunning(const Facts& process)
{
    const std::optional<Facts> now = facts(process.pid);
    return now && now->startTicks == process.startTicks && !now->zombie;
}

std::optional<double> ProcessTable::secondsRunning(const Facts& process)
{
    QFile uptime(QStringLiteral("/proc/uptime"));
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0 || !uptime.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    bool read = false;
    const double sinceBoot = uptime.read(64).split(' ').value(0).toDouble(&read);
    if (!read)
        return std::nullopt;
    return sinceBoot - double(process.startTicks) / double(ticksPerSecond);
}

bool ProcessTable::end(const Facts& process)
{
    if (!isRunning(process))
        return false;
    // A script runs in a group of its own, which it leads: its children go too.
    const pid_t group = ::getpgid(process.pid);
    return ::kill(group == process.pid ? -process.pid : process.pid, SIGKILL) == 0;
}

} // namespace platform
