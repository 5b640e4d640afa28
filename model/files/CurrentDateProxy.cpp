#include "model/files/CurrentDateProxy.h"

#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/RecurrenceMatching.h"
#include "model/files/ValueWrapper.h"
#include "platform/core/Clock.h"

using platform::Value;

namespace {

using Test = bool (*)(platform::Date, const ComVantorel_FerloRecurrenceMatching&);

bool testProcessTime(const std::shared_ptr<ComVantorel_FerloFileData>& file, const Value& argument, Test test)
{
    const platform::ObjectPtr object = ComVantorel_FerloValueWrapper::unwrapped(argument).toObject();
    const auto* recurrence = dynamic_cast<const ComVantorel_FerloRecurrenceMatching*>(object.get());
    if (!file || !recurrence)
        return false;
    return test(file->processTime()->dateValue(), *recurrence);
}

} // namespace

ComVantorel_FerloCurrentDateProxy::ComVantorel_FerloCurrentDateProxy(
    const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
    : fileData_(fileData)
{
}

std::shared_ptr<ComVantorel_FerloCurrentDateProxy>
ComVantorel_FerloCurrentDateProxy::initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData)
{
    return std::make_shared<ComVantorel_FerloCurrentDateProxy>(fileData);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloCurrentDateProxy::fileData() const
{
    return fileData_.lock();
}

bool ComVantorel_FerloCurrentDateProxy::matchesRecurrence(const Value& recurrence) const
{
    return testProcessTime(fileData(), recurrence, &ComVantorel_FerloRecurrenceMatching::dateMatchesRecurrence);
}

bool ComVantorel_FerloCurrentDateProxy::isBeforeRecurrence(const Value& recurrence) const
{
    return testProcessTime(fileData(), recurrence, &ComVantorel_FerloRecurrenceMatching::dateIsBeforeRecurrence);
}

bool ComVantorel_FerloCurrentDateProxy::isAfterRecurrence(const Value& recurrence) const
{
    return testProcessTime(fileData(), recurrence, &ComVantorel_FerloRecurrenceMatching::dateIsAfterRecurrence);
}

QString ComVantorel_FerloCurrentDateProxy::ferloDisplayValue() const
{
    return ComVantorel_FerloValueWrapper::displayValueOf(Value(platform::Clock::currentDate()));
}

QString ComVantorel_FerloCurrentDateProxy::description() const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return QStringLiteral("<%1 %2>").arg(className(), file ? file->path() : QString());
}

platform::ObjectPtr ComVantorel_FerloCurrentDateProxy::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}
