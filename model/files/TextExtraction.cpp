#include "model/files/TextExtraction.h"

ComVantorel_FerloTextExtraction::Text ComVantorel_FerloTextExtraction::run(const std::function<Text()>& extract)
{
    Text text;
    try {
        text = extract();
    } catch (...) {
        finish(std::nullopt, std::current_exception());
        throw;
    }
    finish(text, nullptr);
    return text;
}

void ComVantorel_FerloTextExtraction::finish(Text text, std::exception_ptr error)
{
    {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
        error_ = std::move(error);
        done_ = true;
    }
    finished_.notify_all();
}

ComVantorel_FerloTextExtraction::Text ComVantorel_FerloTextExtraction::wait()
{
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    if (error_)
        std::rethrow_exception(error_);
    return text_;
}
