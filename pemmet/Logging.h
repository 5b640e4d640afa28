#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QStringView>

#include <span>

// The log that every program of the family writes: one file shared by the
// helper, the pane and the workers, each opening it O_APPEND.
//
// A line reads "<local time> <program>[<pid>] <text>\n" and is written with a
// single write() (repeated only for a short write), so lines of several
// processes interleave whole. A line break inside the text starts a
// continuation line indented by a tab, and a carriage return shows as "\r":
// text that names files cannot forge a line. Before PemmetInitializeLogging, after
// PemmetTerminateLogging, or when initialised with a negative descriptor,
// lines go to standard error.
//
// Two gates decide whether a line is written, both here so that no caller can
// bypass them:
// - a line whose text begins with "DEBUG: " is written only while
//   pemmetDebugOn() is true;
// - a tagged line is written only while its tag has been turned on with
//   PemmetAddLoggingForTag; untagged lines (an empty tag) always pass.
// A tagged debug line needs both.
//
// The state is process-wide, like the descriptor it writes to, and guarded
// by a mutex; every call may come from any thread.

// Starts writing to `fd`, which stays owned by the caller: the caller closes
// it, after PemmetTerminateLogging.
void PemmetInitializeLogging(int fd);
// Turns on the lines logged under `tag` (such as "CONNECTION", "PREDICTION").
void PemmetAddLoggingForTag(const QString& tag);
// Stops writing to the descriptor (lines go to standard error again) and
// turns every tag off; a later PemmetInitializeLogging starts afresh.
void PemmetTerminateLogging();

// Logs one finished line; a trailing line break is supplied when missing.
void PemmetLog(const QString& tag, const QString& line);
void PemmetLog(const QString& line);
// Logs the untagged line that `parts` make together, exactly as PemmetLog
// of their joined text would, without joining them first: for lines that
// hot paths make of a few pieces.
void PemmetLogParts(std::span<const QStringView> parts);

bool pemmetDebugOn();
void pemmetSetDebugOn(bool on);

// The descriptor lines are written to now (-1: standard error), read without
// a lock: for code that may not take one, such as a signal handler.
int PemmetLogDescriptor();

// Makes what was logged durable (fsync of the log file). Lines are never
// buffered in the process, so nothing is lost without it when a process dies.
void PemmetFlushLog();

// A date as the log shows it, in local time: "2024-03-01 14:05:09 +0100";
// the value "never" reads "never".
QString PemmetFormatDate(platform::Date date);

// Timing of a stretch of work. Each measurement is its own value, so timings
// nest (a sweep timed inside a timed directory pass). Time is read from the
// process clock (platform::Clock), so tests can drive it.
struct PemmetTiming {
    platform::Date start;
};
PemmetTiming PemmetStartTiming();
// Seconds since the timing started.
double PemmetStopTiming(const PemmetTiming& timing);
// Logs "DEBUG: <label> <seconds> seconds" (only in debug mode) and answers the seconds.
double PemmetDLogTiming(const PemmetTiming& timing, const QString& label);

// Logs where the program's own image is loaded ("Load address of <label>:
// 0x... (<path>)"), so that addresses in a logged call stack can be mapped
// back to symbols.
void PemmetLogLoadAddress(const QString& label);
// The same for the shared object that holds `symbol` (any function or
// object address in it); logs that it is unknown when no image holds it.
void PemmetLogLoadAddressForSymbol(const QString& label, const void* symbol);
// Logs the calling thread's stack as one line ("Call stack: <frame> | ..."),
// innermost first, each frame as its image's file name and the offset into
// it ("ferloworker+0x1a2b3"), with the symbol when the image exports one.
// With the load address above, the offsets map back to source lines.
void PemmetLogCallStack();
