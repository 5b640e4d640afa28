#include "pemmet/Logging.h"

#include "platform/core/AsciiText.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

namespace {

const QString debugPrefix = QStringLiteral("DEBUG: ");

struct LogState {
    std::mutex mutex;
    int fd = -1; // -1: standard error
    QSet<QString> tags;
};

LogState& state()
{
    static LogState s;
    return s;
}

std::atomic<bool> debugOn{false};
// LogState::fd as code that may not lock (a signal handler) reads it.
std::atomic<int> unlockedFd{-1};

// The local time of day to the second, as "yyyy-MM-dd HH:mm:ss", remade
// only when the second changes: a line costs a clock read, not a calendar
// computation. The zone is read again with each new second (tzset), so a
// changed zone shows from the next second on.
struct SecondText {
    std::time_t second = std::numeric_limits<std::time_t>::min();
    char text[32] = {};
    std::size_t length = 0;
};

const SecondText& localSecond(std::time_t second)
{
    thread_local SecondText cached;
    if (cached.second != second) {
        ::tzset();
        struct tm local {};
        cached.length = ::localtime_r(&second, &local) ? std::strftime(cached.text, sizeof cached.text, "%Y-%m-%d %H:%M:%S", &local) : 0;
        cached.second = second;
    }
    return cached;
}

// "<program>[<pid>] ", made once per process: a child after fork() makes
// its own, since its pid differs.
std::atomic<unsigned> forkGeneration{0};

void noteFork() { forkGeneration.fetch_add(1); }

struct ProgramText {
    unsigned generation = std::numeric_limits<unsigned>::max();
    char text[96] = {};
    std::size_t length = 0;
};

const ProgramText& programText()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, noteFork); });
    thread_local ProgramText cached;
    const unsigned generation = forkGeneration.load();
    if (cached.generation != generation) {
        const int length = std::snprintf(cached.text, sizeof cached.text, "%s[%d] ", program_invocation_short_name,
                                         int(::getpid()));
        cached.length = length < 0 ? 0 : std::min(std::size_t(length), sizeof cached.text - 1);
        cached.generation = generation;
    }
    return cached;
}

// Appends "<local time>.<millis> <program>[<pid>] " to `out`: the parts that
// change less than once a second are copied, not formatted.
void appendLinePrefix(std::string& out)
{
    const double millis = std::floor(platform::Clock::currentDate().toUnixTime() * 1000.0);
    const auto whole = static_cast<qint64>(millis);
    const qint64 second = whole >= 0 ? whole / 1000 : -((-whole + 999) / 1000);
    const SecondText& time = localSecond(static_cast<std::time_t>(second));
    const int fraction = int(whole - second * 1000);
    const char stamp[] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10),
                          ' '};
    const ProgramText& program = programText();
    out.append(time.text, time.length);
    out.append(stamp, sizeof stamp);
    out.append(program.text, program.length);
}

// Appends the UTF-8 of `text`: its ASCII part is narrowed in place, and
// only what follows the first other character goes through the general
// conversion (a split before a non-ASCII unit never parts a surrogate pair).
void appendUtf8(std::string& out, QStringView text)
{
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()));
    const qsizetype ascii = platform::AsciiText::narrowLeading(text.data(), text.size(), out.data() + start);
    if (ascii == text.size())
        return;
    out.resize(start + std::size_t(ascii));
    const QByteArray rest = text.mid(ascii).toUtf8();
    out.append(rest.constData(), std::size_t(rest.size()));
}

// Line breaks inside the text (a file may be named "a\nb") begin indented
// continuation lines, and a carriage return shows as "\r", so that no text
// can pass for a line of its own.
void escapeLineBreaks(std::string& bytes, std::size_t textStart)
{
    const char* text = bytes.data() + textStart;
    const std::size_t length = bytes.size() - textStart;
    if (!std::memchr(text, '\r', length) && !std::memchr(text, '\n', length))
        return;
    std::string escaped;
    escaped.reserve(bytes.size() + 16);
    for (std::size_t at = textStart; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\n\t";
        else
            escaped += c;
    }
    bytes.resize(textStart);
    bytes += escaped;
}

// The line being written; each thread reuses its own, so a line costs no
// allocation once the longest line so far has been seen.
std::string& lineBuffer()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

// Writes all of `bytes` unless the descriptor fails; a short write is
// continued, an interrupted one retried.
void writeFully(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= std::size_t(n);
    }
}

bool passesGates(const QString& tag, const QString& line)
{
    if (line.startsWith(debugPrefix) && !debugOn.load())
        return false;
    if (tag.isEmpty())
        return true;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.tags.contains(tag);
}

} // namespace

void PemmetInitializeLogging(int fd)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.fd = fd;
    unlockedFd.store(fd);
}

void PemmetAddLoggingForTag(const QString& tag)
{
    if (tag.isEmpty())
        return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.tags.insert(tag);
}

void PemmetTerminateLogging()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.fd = -1;
    unlockedFd.store(-1);
    s.tags.clear();
}

namespace {

// Ends the line whose text begins at `textStart` and writes it.
void finishAndWrite(std::string& bytes, std::size_t textStart)
{
    if (bytes.size() > textStart && bytes.back() == '\n')
        bytes.pop_back();
    escapeLineBreaks(bytes, textStart);
    bytes += '\n';
    LogState& s = state();
    // Held across the write so that PemmetTerminateLogging, and the close
    // that follows it, cannot come between choosing the descriptor and using it.
    std::lock_guard lock(s.mutex);
    writeFully(s.fd >= 0 ? s.fd : STDERR_FILENO, bytes);
}

} // namespace

void PemmetLog(const QString& tag, const QString& line)
{
    if (!passesGates(tag, line))
        return;
    std::string& bytes = lineBuffer();
    appendLinePrefix(bytes);
    const std::size_t textStart = bytes.size();
    appendUtf8(bytes, line);
    finishAndWrite(bytes, textStart);
}

void PemmetLogParts(std::span<const QStringView> parts)
{
    std::string& bytes = lineBuffer();
    appendLinePrefix(bytes);
    const std::size_t textStart = bytes.size();
    std::size_t length = 0;
    for (const QStringView part : parts)
        length += std::size_t(part.size());
    bytes.resize(textStart + length);
    char* out = bytes.data() + textStart;
    for (const QStringView part : parts) {
        if (platform::AsciiText::narrowLeading(part.data(), part.size(), out) == part.size()) {
            out += part.size();
            continue;
        }
        // Beyond ASCII the parts are joined first, so that what the text
        // becomes in UTF-8 never depends on where it was cut.
        QString joined;
        for (const QStringView each : parts)
            joined += each;
        PemmetLog(joined);
        return;
    }
    const std::string_view text = std::string_view(bytes).substr(textStart);
    if (text.starts_with("DEBUG: ") && !debugOn.load())
        return;
    finishAndWrite(bytes, textStart);
}

void PemmetLog(const QString& line) { PemmetLog(QString(), line); }

bool pemmetDebugOn() { return debugOn.load(); }

int PemmetLogDescriptor() { return unlockedFd.load(); }

void pemmetSetDebugOn(bool on) { debugOn.store(on); }

void PemmetFlushLog()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0)
        ::fsync(s.fd);
}

QString PemmetFormatDate(platform::Date date)
{
    const double unixSeconds = date.toUnixTime();
    if (date.isNever() || !std::isfinite(unixSeconds))
        return QStringLiteral("never");
    const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixSeconds)));
    if (!local.isValid())
        return date.description();
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + QLatin1Char(offset < 0 ? '-' : '+')
        + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

PemmetTiming PemmetStartTiming() { return PemmetTiming{platform::Clock::currentDate()}; }

double PemmetStopTiming(const PemmetTiming& timing)
{
    return platform::Clock::currentDate().timeIntervalSince(timing.start);
}

double PemmetDLogTiming(const PemmetTiming& timing, const QString& label)
{
    const double seconds = PemmetStopTiming(timing);
    if (pemmetDebugOn())
        PemmetLog(debugPrefix + label + QLatin1Char(' ') + QString::number(seconds, 'f', 6) + QStringLiteral(" seconds"));
    return seconds;
}

namespace {

int firstImage(struct dl_phdr_info* info, size_t, void* data)
{
    *static_cast<quintptr*>(data) = static_cast<quintptr>(info->dlpi_addr);
    return 1; // the first entry is the program itself
}

QString hexAddress(quintptr address) { return QStringLiteral("0x") + QString::number(address, 16); }

} // namespace

void PemmetLogLoadAddress(const QString& label)
{
    quintptr base = 0;
    dl_iterate_phdr(firstImage, &base);
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    PemmetLog(QStringLiteral("Load address of %1: %2 (%3)").arg(label, hexAddress(base), path));
}

void PemmetLogLoadAddressForSymbol(const QString& label, const void* symbol)
{
    Dl_info info{};
    if (!symbol || dladdr(symbol, &info) == 0 || !info.dli_fbase) {
        PemmetLog(QStringLiteral("Load address of %1: unknown").arg(label));
        return;
    }
    PemmetLog(QStringLiteral("Load address of %1: %2 (%3)")
                  .arg(label, hexAddress(reinterpret_cast<quintptr>(info.dli_fbase)),
                       QString::fromLocal8Bit(info.dli_fname ? info.dli_fname : "")));
}

void PemmetLogCallStack()
{
    // Enough frames to reach from a decoder back to the program's entry;
    // dladdr only reads the loader's tables, so nothing here can fault.
    constexpr int maxFrames = 64;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    QStringList texts;
    for (int i = 1; i < count; ++i) { // frame 0 is this function
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || !info.dli_fbase) {
            texts << hexAddress(reinterpret_cast<quintptr>(frames[i]));
            continue;
        }
        const quintptr offset = reinterpret_cast<quintptr>(frames[i]) - reinterpret_cast<quintptr>(info.dli_fbase);
        QString text = QFileInfo(QString::fromLocal8Bit(info.dli_fname ? info.dli_fname : "")).fileName()
            + QLatin1Char('+') + hexAddress(offset);
        if (info.dli_sname)
            text += QStringLiteral(" (") + QString::fromLatin1(info.dli_sname) + QLatin1Char(')');
        texts << text;
    }
    PemmetLog(QStringLiteral("Call stack: ") + texts.join(QStringLiteral(" | ")));
}
