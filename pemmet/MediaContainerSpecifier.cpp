#include "pemmet/MediaContainerSpecifier.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <functional>

namespace {
const QString identifierKey = QStringLiteral("identifier");
const QString nameKey = QStringLiteral("name");
} // namespace

bool ComVantorel_PemmetMediaContainerSpecifier::isEqual(const platform::Object& other) const
{
    const auto* specifier = dynamic_cast<const ComVantorel_PemmetMediaContainerSpecifier*>(&other);
    return specifier && specifier->identifier_ == identifier_ && specifier->name_ == name_;
}

std::size_t ComVantorel_PemmetMediaContainerSpecifier::hash() const
{
    return std::hash<QString>{}(identifier_) ^ std::hash<QString>{}(name_);
}

QString ComVantorel_PemmetMediaContainerSpecifier::description() const
{
    return QStringLiteral("%1 (%2)").arg(name_, identifier_);
}

platform::ObjectPtr ComVantorel_PemmetMediaContainerSpecifier::copy() const
{
    return std::make_shared<ComVantorel_PemmetMediaContainerSpecifier>(identifier_, name_);
}

void ComVantorel_PemmetMediaContainerSpecifier::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(identifierKey, identifier_);
    coder.encodeObject(nameKey, name_);
}

bool ComVantorel_PemmetMediaContainerSpecifier::initWithCoder(platform::KeyedUnarchiver& coder)
{
    identifier_ = coder.decodeString(identifierKey);
    name_ = coder.decodeString(nameKey);
    return !coder.hasFailed();
}
