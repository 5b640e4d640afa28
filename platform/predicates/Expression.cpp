#include "platform/predicates/Expression.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/InterfaceCast.h"
#include "platform/predicates/KeyValueSource.h"
#include "platform/predicates/PredicateArchiveError.h"

#include <QStringList>

namespace platform {

namespace {

const QString typeKey = QStringLiteral("expressionType");
const QString constantKey = QStringLiteral("constantValue");
const QString keyPathKey = QStringLiteral("keyPath");

KeyValueSource* sourceOf(const Value& value)
{
    if (!value.isObject())
        return nullptr;
    return interfaceOf<KeyValueSource>(value.toObject().get());
}

// A source answers the rest of the path itself; dictionaries are walked one key at a time.
Value valueAtKeyPath(const Value& object, const QString& keyPath)
{
    // The usual object answers the whole path: it is asked without a copy
    // of the value that holds it.
    if (KeyValueSource* source = sourceOf(object))
        return source->valueForKeyPath(keyPath);
    Value current = object;
    qsizetype start = 0;
    for (;;) {
        if (KeyValueSource* source = sourceOf(current))
            return source->valueForKeyPath(start == 0 ? keyPath : keyPath.mid(start));
        if (!current.isDictionary())
            return Value();
        const qsizetype dot = keyPath.indexOf(QLatin1Char('.'), start);
        const QString key = keyPath.mid(start, dot < 0 ? -1 : dot - start);
        current = current.toDictionary().value(key);
        if (dot < 0)
            return current;
        start = dot + 1;
    }
}

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

ExpressionPtr Expression::expressionForConstantValue(const Value& value)
{
    auto e = std::make_shared<Expression>();
    e->constant_ = value;
    return e;
}

ExpressionPtr Expression::expressionForEvaluatedObject()
{
    auto e = std::make_shared<Expression>();
    e->type_ = EvaluatedObject;
    return e;
}

ExpressionPtr Expression::expressionForKeyPath(const QString& keyPath)
{
    auto e = std::make_shared<Expression>();
    e->type_ = KeyPath;
    e->keyPath_ = keyPath;
    return e;
}

Value Expression::expressionValueWithObject(const Value& object) const
{
    switch (type_) {
    case ConstantValue: return constant_;
    case EvaluatedObject: return object;
    case KeyPath: return valueAtKeyPath(object, keyPath_);
    }
    return Value();
}

QString Expression::format() const
{
    switch (type_) {
    case ConstantValue: return formatConstant(constant_);
    case EvaluatedObject: return QStringLiteral("SELF");
    case KeyPath: return keyPath_;
    }
    return QString();
}

QString Expression::formatConstant(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("nil");
    case Value::Type::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Type::Integer: return QString::number(value.toInteger());
    case Value::Type::Real: return formatReal(value.toReal());
    case Value::Type::String: return quoted(value.toString());
    case Value::Type::Date:
        return QStringLiteral("CAST(%1, \"NSDate\")").arg(formatReal(value.toDate().timeIntervalSinceReferenceDate()));
    case Value::Type::Array: {
        QStringList parts;
        for (const Value& element : value.toArray())
            parts << formatConstant(element);
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    case Value::Type::Object: return value.toObject()->description();
    case Value::Type::Dictionary:
    case Value::Type::Data:
    case Value::Type::Uid: return value.description();
    }
    return QString();
}

bool Expression::isEqual(const Object& other) const
{
    const auto* e = dynamic_cast<const Expression*>(&other);
    return e && e->type_ == type_ && e->keyPath_ == keyPath_ && e->constant_.isEqual(constant_);
}

std::size_t Expression::hash() const
{
    return std::size_t(type_) * 31 + (type_ == KeyPath ? qHash(keyPath_) : constant_.hash());
}

ObjectPtr Expression::copy() const
{
    return Object::copy();
}

ObjectPtr Expression::deepCopy() const
{
    auto e = std::make_shared<Expression>(*this);
    e->constant_ = constant_.deepCopy();
    return e;
}

void Expression::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInteger(typeKey, type_);
    if (type_ == ConstantValue && !constant_.isNull())
        coder.encodeObject(constantKey, constant_);
    if (type_ == KeyPath)
        coder.encodeObject(keyPathKey, keyPath_);
}

bool Expression::initWithCoder(KeyedUnarchiver& coder)
{
    const qint64 type = coder.decodeInteger(typeKey);
    switch (type) {
    case ConstantValue:
        type_ = ConstantValue;
        constant_ = coder.decodeObject(constantKey);
        return !coder.hasFailed();
    case EvaluatedObject:
        type_ = EvaluatedObject;
        return true;
    case KeyPath: {
        type_ = KeyPath;
        const Value path = coder.decodeObject(keyPathKey);
        if (!path.isString() || path.toString().isEmpty() || path.toString().size() > maxKeyPathLength)
            return refuseArchive(coder, QStringLiteral("a key-path expression without a usable key path"));
        keyPath_ = path.toString();
        return true;
    }
    default:
        return refuseUnknownValue(coder, QStringLiteral("unsupported expression type %1").arg(type));
    }
}

} // namespace platform
