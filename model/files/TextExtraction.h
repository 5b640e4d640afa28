#pragma once

#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

// One extraction of a file's text, shared by the readers that ask for the
// text while it runs (ComVantorel_FerloFileData::joinTextExtraction): the
// reader that made it runs it, the others wait for its outcome (the text,
// none, or the exception it raised) instead of extracting the same text
// again. For a PDF document that is one importer process, not one per
// reader. Only readers that come while it runs share it: a failure is not
// kept, so a later read tries again.
class ComVantorel_FerloTextExtraction {
public:
    using Text = std::optional<QString>;

    // Runs `extract` and hands its outcome to every waiter; answers the
    // text, or raises again what `extract` raised.
    Text run(const std::function<Text()>& extract);
    // Waits until the extraction has run; answers its text, or raises what
    // it raised.
    Text wait();

private:
    void finish(Text text, std::exception_ptr error);

    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    Text text_;
    std::exception_ptr error_;
};
