#pragma once

class ComVantorel_FerloFormatTokenClass;

// How a token renders its value: as text, as a number, as a date, through a
// sub-pattern rendered by a token class (the date parts of a date token), or
// as a list whose elements render one of those ways. A subformat of kind
// None renders the value's description.
struct ComVantorel_FerloSubformat {
    enum class Kind { None, String, Number, Date, Tokens };

    Kind kind = Kind::None;
    // The rendering class of kind Tokens.
    const ComVantorel_FerloFormatTokenClass* tokenClass = nullptr;
    // The value is a list of such elements.
    bool isList = false;

    static ComVantorel_FerloSubformat string() { return {Kind::String, nullptr, false}; }
    static ComVantorel_FerloSubformat number() { return {Kind::Number, nullptr, false}; }
    static ComVantorel_FerloSubformat date() { return {Kind::Date, nullptr, false}; }
    static ComVantorel_FerloSubformat tokens(const ComVantorel_FerloFormatTokenClass& tokenClass)
    {
        return {Kind::Tokens, &tokenClass, false};
    }
    // A list whose elements render as `element`.
    static ComVantorel_FerloSubformat listOf(ComVantorel_FerloSubformat element)
    {
        element.isList = true;
        return element;
    }
    // The same subformat for one element of a list.
    ComVantorel_FerloSubformat elementSubformat() const { return {kind, tokenClass, false}; }

    bool isNone() const { return kind == Kind::None && !isList; }
    bool operator==(const ComVantorel_FerloSubformat&) const = default;
};
