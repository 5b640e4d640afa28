#pragma once

#include "platform/core/Value.h"

#include <QList>
#include <QString>

#include <memory>

// What the sibling ranking needs of a custom match token: its name and the
// value it captured for the file being evaluated. The match token class
// implements it (it derives from platform::Object as well).
class ComVantorel_FerloRankToken {
public:
    virtual ~ComVantorel_FerloRankToken() = default;

    virtual QString name() const = 0;
    // The value captured by the last match (a string or a date), or null.
    virtual platform::Value objectValue() const = 0;
    virtual void setObjectValue(const platform::Value& value) = 0;
    // Clears what the last match captured.
    virtual void resetMatchState() = 0;
};

using ComVantorel_FerloRankTokenList = QList<std::shared_ptr<ComVantorel_FerloRankToken>>;
