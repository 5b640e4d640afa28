#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

namespace platform {

class Expression;
using ExpressionPtr = std::shared_ptr<Expression>;

// One side of a comparison predicate: a constant value, the evaluated object
// itself, or a key path read from the evaluated object. Immutable once made.
//
// Key paths are read through platform::KeyValueSource (an object in the
// Value that implements it answers the whole key path) and through
// dictionaries (one "."-separated key at a time; a KeyValueSource met on the
// way answers the rest of the path). Anything else answers null.
//
// Archived as "NSExpression" with the keys "expressionType" (integer),
// "constantValue" and "keyPath". Decoding refuses an expression type other
// than 0, 1 or 3 and a key path that is empty or longer than maxKeyPathLength.
class Expression final : public Object {
public:
    // The platform's numbering of expression types; only these three exist here.
    enum Type : qint64 {
        ConstantValue = 0,
        EvaluatedObject = 1,
        KeyPath = 3,
    };
    static constexpr qsizetype maxKeyPathLength = 1024;

    static QString archivedClassName() { return QStringLiteral("NSExpression"); }

    static ExpressionPtr expressionForConstantValue(const Value& value);
    static ExpressionPtr expressionForEvaluatedObject();
    static ExpressionPtr expressionForKeyPath(const QString& keyPath);

    // An empty constant expression (null); for decoding.
    Expression() = default;

    Type expressionType() const { return type_; }
    // The constant of a constant expression; null for other types.
    const Value& constantValue() const { return constant_; }
    // The key path of a key-path expression; empty for other types.
    const QString& keyPath() const { return keyPath_; }

    // The expression's value for `object` (the object a predicate evaluates).
    // Exceptions thrown by a KeyValueSource pass through.
    Value expressionValueWithObject(const Value& object) const;

    // The canonical text of the expression as it appears in a predicate's
    // format: SELF, the key path as it stands, or the constant written by
    // formatConstant().
    QString format() const;
    // The canonical text of a constant: nil; 1 and 0 for booleans; integers
    // in decimal; reals in their shortest round-trip form (formatReal);
    // strings double-quoted with \" \\ \n \r \t and \uXXXX escapes for other
    // control characters; dates as CAST(<seconds since 2001>, "NSDate");
    // arrays as {a, b}; dictionaries, data and UIDs by Value::description();
    // objects by their description(). Enters signatures: frozen.
    static QString formatConstant(const Value& value);

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return format(); }
    // Immutable: a copy is the expression itself.
    ObjectPtr copy() const override;
    // A new expression over a deep copy of the constant.
    ObjectPtr deepCopy() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    Type type_ = ConstantValue;
    Value constant_;
    QString keyPath_;
};

} // namespace platform
