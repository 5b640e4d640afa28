#include "model/files/ValueWrapper.h"

#include "model/files/DateExtensions.h"
#include "model/files/FileData.h"

#include <QStringList>

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloValueWrapper::fileData() const
{
    std::lock_guard lock(linkMutex_);
    return fileData_.lock();
}

void ComVantorel_FerloValueWrapper::setFileData(const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
{
    std::lock_guard lock(linkMutex_);
    if (!frozen_)
        fileData_ = fileData;
}

QString ComVantorel_FerloValueWrapper::key() const
{
    std::lock_guard lock(linkMutex_);
    return key_;
}

void ComVantorel_FerloValueWrapper::setKey(const QString& key)
{
    std::lock_guard lock(linkMutex_);
    if (!frozen_)
        key_ = key;
}

void ComVantorel_FerloValueWrapper::link(const std::weak_ptr<ComVantorel_FerloFileData>& fileData, const QString& key)
{
    std::lock_guard lock(linkMutex_);
    if (frozen_)
        return;
    fileData_ = fileData;
    key_ = key;
}

void ComVantorel_FerloValueWrapper::freeze()
{
    std::lock_guard lock(linkMutex_);
    frozen_ = true;
}

bool ComVantorel_FerloValueWrapper::isEqual(const platform::Object& other) const
{
    const auto* wrapper = dynamic_cast<const ComVantorel_FerloValueWrapper*>(&other);
    return wrapper && isEqualToValue(wrapper->plainValue());
}

std::optional<int> ComVantorel_FerloValueWrapper::compareTo(const platform::Value& other) const
{
    if (const std::optional<int> order = compare(other))
        return order;
    if (isEqualToValue(other))
        return 0;
    return std::nullopt;
}

std::size_t ComVantorel_FerloValueWrapper::hash() const
{
    return plainValue().hash();
}

QString ComVantorel_FerloValueWrapper::description() const
{
    return plainValue().description();
}

platform::ObjectPtr ComVantorel_FerloValueWrapper::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}

platform::Value ComVantorel_FerloValueWrapper::unwrapped(const platform::Value& value)
{
    if (const auto wrapper = value.as<ComVantorel_FerloValueWrapper>())
        return wrapper->plainValue();
    return value;
}

QString ComVantorel_FerloValueWrapper::displayValueOf(const platform::Value& value)
{
    switch (value.type()) {
    case platform::Value::Type::Null: return QString(QLatin1String(""));
    case platform::Value::Type::String: return value.toString();
    case platform::Value::Type::Date: return ferloDateDisplayValue(value.toDate());
    case platform::Value::Type::Array: {
        QStringList parts;
        for (const platform::Value& element : value.toArray())
            parts.append(displayValueOf(element));
        return parts.join(QStringLiteral(", "));
    }
    case platform::Value::Type::Object:
        if (const auto wrapper = value.as<ComVantorel_FerloValueWrapper>())
            return wrapper->ferloDisplayValue();
        return value.toObject()->description();
    default: return value.description();
    }
}
