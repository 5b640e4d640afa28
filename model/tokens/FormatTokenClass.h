#pragma once

#include "model/tokens/FormatContext.h"
#include "model/tokens/TokenTable.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <utility>

class ComVantorel_FerloFormatToken;

// The class-level side of a format token class: its table of prototype
// tokens and the operations that render whole patterns. Every token class
// has exactly one class object (a process-wide constant made on first use);
// a subclass's class object derives from its superclass's and overrides only
// what the subclass changes, so a class without a table of its own answers
// its superclass's table.
//
// Tokens and tables are used from one thread at a time (the worker's thread
// or the pane's main thread); nothing here is locked.
class ComVantorel_FerloFormatTokenClass {
public:
    using TokenPtr = std::shared_ptr<ComVantorel_FerloFormatToken>;

    ComVantorel_FerloFormatTokenClass() = default;
    virtual ~ComVantorel_FerloFormatTokenClass() = default;
    ComVantorel_FerloFormatTokenClass(const ComVantorel_FerloFormatTokenClass&) = delete;
    ComVantorel_FerloFormatTokenClass& operator=(const ComVantorel_FerloFormatTokenClass&) = delete;

    // The archived name of the token class ("ComVantorel_FerloFormatToken").
    virtual QString className() const;

    // The class's table of prototypes; none for the base class.
    virtual ComVantorel_FerloTokenTable* tokenTable() const { return nullptr; }
    // Stores `token` under its name. A taken name keeps the first token and
    // logs "Token already registered for name: <name>". Without a table nothing happens.
    void registerToken(const TokenPtr& token) const;
    // A fresh copy of the prototype registered under `name`, or none.
    TokenPtr tokenWithName(const QString& name) const;
    // The registered names in registration order (empty without a table).
    QStringList tokenNames() const;

    // Renders `pattern` (literal strings and tokens) against `valueObject`:
    // makes a new context and hands it to this class's rendering, so that a
    // subclass's overrides apply.
    QString formattedStringFromTokens(const platform::Array& pattern, const platform::Value& valueObject,
                                      quint64 options) const;
    // Appends each element's text to the context's accumulated string: tokens
    // through formatToken, anything else through formatNontoken.
    virtual QString formattedStringFromTokens(const platform::Array& pattern,
                                              ComVantorel_FerloFormatContext& context) const;
    // A token's own rendering.
    virtual QString formatToken(ComVantorel_FerloFormatToken& token, ComVantorel_FerloFormatContext& context) const;
    // A literal's text (the element's description; a string is itself).
    virtual QString formatNontoken(const platform::Value& element, ComVantorel_FerloFormatContext& context) const;

    // Whether this class is `other` or derives from it.
    bool isKindOfClass(const ComVantorel_FerloFormatTokenClass& other) const;

protected:
    // The superclass's class object; none for the base class.
    virtual const ComVantorel_FerloFormatTokenClass* superclass() const { return nullptr; }
};

// The class object of a token class that adds no table and no pattern
// rendering of its own: its archived name and its superclass's object. `Base`
// is the superclass's class-object type, whose behaviour it keeps.
template <typename Base = ComVantorel_FerloFormatTokenClass>
class ComVantorel_FerloFormatTokenSubclass final : public Base {
public:
    ComVantorel_FerloFormatTokenSubclass(QString className, const ComVantorel_FerloFormatTokenClass& superclass)
        : className_(std::move(className)), superclass_(superclass)
    {
    }
    QString className() const override { return className_; }

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override { return &superclass_; }

private:
    QString className_;
    const ComVantorel_FerloFormatTokenClass& superclass_;
};
