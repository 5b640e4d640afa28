#include "model/files/String.h"

std::shared_ptr<ComVantorel_FerloString> ComVantorel_FerloString::ferloStringWithString(const QString& string)
{
    return std::make_shared<ComVantorel_FerloString>(string);
}

std::shared_ptr<ComVantorel_FerloString> ComVantorel_FerloString::ferloStringWithValue(const platform::Value& value)
{
    return ferloStringWithString(unwrapped(value).toString());
}

QStringView ComVantorel_FerloString::getCharacters(qsizetype location, qsizetype length) const
{
    if (location < 0 || location >= string_.size() || length <= 0)
        return {};
    return QStringView(string_).mid(location, length);
}

bool ComVantorel_FerloString::isEqualToValue(const platform::Value& other) const
{
    const platform::Value plain = unwrapped(other);
    return plain.isString() && plain.toString() == string_;
}

std::optional<int> ComVantorel_FerloString::compare(const platform::Value& other) const
{
    const platform::Value plain = unwrapped(other);
    if (!plain.isString())
        return std::nullopt;
    const int order = string_.compare(plain.toString(), Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ComVantorel_FerloString::replacementValueForCoder(platform::Value* value) const
{
    *value = string_;
    return true;
}
