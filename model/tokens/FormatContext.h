#pragma once

#include "platform/core/Value.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class ComVantorel_FerloDatePatternCache;

// What every token of one rendering sees: the object the values are read
// from, the option bits and the text built so far. Nested renderings (the
// date parts of a date token, the elements of a list) get contexts of their
// own, so `accumulatedString` always holds the text of the pattern being
// rendered in this context.
struct ComVantorel_FerloFormatContext {
    // Option bits of a rendering.
    enum Option : quint64 {
        ExampleRendering = 0x02, // editor previews: no path or slash handling by file-name tokens
        SlashToColon = 0x10,     // a "/" in rendered text becomes ":"
        PathMode = 0x20,         // the result is a relative path
        NoLeadingDot = 0x40,     // one leading "." of the whole result is removed
    };

    // The file data object, a date for date parts, a dictionary for log messages.
    platform::Value value;
    quint64 options = 0;
    QString accumulatedString;
    // Further entries that tokens of one rendering share, made when first
    // asked for (most renderings never ask, and every date part renders in a
    // context of its own).
    platform::Dictionary& entries()
    {
        if (!entries_)
            entries_.emplace();
        return *entries_;
    }
    std::optional<platform::Dictionary> entries_;
    // Where a sub-pattern of date parts keeps its date pattern between
    // renderings: the cache of the token whose sub-pattern is rendered; none
    // for a rendering that keeps nothing.
    ComVantorel_FerloDatePatternCache* datePatternCache = nullptr;

    bool hasOption(quint64 bit) const { return (options & bit) != 0; }
};
