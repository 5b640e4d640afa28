#pragma once

#include <QString>

// ferloimporter: prints the text of one file, for callers that want the
// extraction in a process of its own (a damaged PDF may crash or exhaust the
// reader; then only this process dies). Usage: ferloimporter <path>.
//
// Standard output carries the file's text as UTF-8 and nothing else: no
// terminator, no byte-order mark. Log lines go to standard error. Statuses:
//   0  the text was written (it may be empty);
//   1  not exactly one argument: "Usage: ferloimporter <path>" on standard output;
//   5  the file has no text or cannot be read, or the text could not be written
//      whole to standard output (for instance because the reader closed the pipe);
//  10  no file URL can be made of the argument (it is empty);
//  15  the argument is not valid UTF-8.
// A closed pipe never ends the program with SIGPIPE, nor a file-size limit with
// SIGXFSZ: a caller only ever sees one of these statuses, or a crash or a
// resource limit (see ProcessLimits) for a file that is too much to read.
//
// ferloimporter --first-page <path> writes the first page of a PDF document
// as a binary PPM picture instead (longest side PdfPageRenderer::maxSide),
// for the pane's preview window; statuses as above, 5 when the page cannot
// be drawn.
class ImporterTool {
public:
    enum Status {
        Success = 0,
        Usage = 1,
        NoText = 5,
        NoUrl = 10,
        BadPath = 15,
    };

    // The largest document read whole into memory.
    static constexpr qint64 maxDocumentBytes = qint64(256) << 20;

    static int run(int argc, char** argv);

private:
    static int renderFirstPage(const char* rawPath);
    static void log(const QString& message);
};
