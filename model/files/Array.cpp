#include "model/files/Array.h"

std::shared_ptr<ComVantorel_FerloArray> ComVantorel_FerloArray::ferloArrayWithArray(const platform::Array& array)
{
    return std::make_shared<ComVantorel_FerloArray>(array);
}

std::shared_ptr<ComVantorel_FerloArray> ComVantorel_FerloArray::ferloArrayWithStrings(const QStringList& strings)
{
    std::vector<platform::Value> values;
    values.reserve(static_cast<std::size_t>(strings.size()));
    for (const QString& string : strings)
        values.emplace_back(string);
    return std::make_shared<ComVantorel_FerloArray>(std::move(values));
}

std::shared_ptr<ComVantorel_FerloArray> ComVantorel_FerloArray::ferloArrayWithValue(const platform::Value& value)
{
    const platform::Value plain = unwrapped(value);
    return ferloArrayWithArray(plain.isArray() ? plain.toArray() : platform::Array());
}

QStringList ComVantorel_FerloArray::strings() const
{
    QStringList strings;
    for (const platform::Value& element : array_) {
        const platform::Value plain = unwrapped(element);
        if (plain.isString())
            strings.append(plain.toString());
    }
    return strings;
}

bool ComVantorel_FerloArray::isEqualToValue(const platform::Value& other) const
{
    const platform::Value plain = unwrapped(other);
    return plain.isArray() && plain.toArray().isEqual(array_);
}

QString ComVantorel_FerloArray::ferloDisplayValue() const
{
    return displayValueOf(array_);
}

bool ComVantorel_FerloArray::replacementValueForCoder(platform::Value* value) const
{
    *value = array_.copy();
    return true;
}
