#include "model/files/FileSizeProxy.h"

#include "model/files/FileData.h"
#include "model/files/RankTest.h"
#include "model/files/ValueChange.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/Measurement.h"
#include "pemmet/PathSet.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/FerloException.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>

#include <cerrno>
#include <cmath>
#include <thread>

using platform::Value;

namespace {

// The amount a size is compared with, in bytes; none for an argument that
// names no amount (then the size is compared with no limit).
std::optional<long double> amountOf(const ComVantorel_PemmetMeasurement& measurement)
{
    const std::optional<double> bytes = measurement.canonicalValue();
    return bytes ? std::optional<long double>(*bytes) : std::nullopt;
}

std::optional<long double> amountOf(const Value& argument)
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(argument);
    if (const auto measurement = plain.as<ComVantorel_PemmetMeasurement>())
        return amountOf(*measurement);
    if (plain.isReal())
        return std::isfinite(plain.toReal()) ? std::optional<long double>(plain.toReal()) : std::nullopt;
    if (plain.isNumber())
        return (long double)plain.toInteger();
    return std::nullopt;
}

int order(long double size, long double amount)
{
    return size > amount ? 1 : (size < amount ? -1 : 0);
}

} // namespace

ComVantorel_FerloFileSizeProxy::ComVantorel_FerloFileSizeProxy(const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
    : fileData_(fileData)
{
}

std::shared_ptr<ComVantorel_FerloFileSizeProxy>
ComVantorel_FerloFileSizeProxy::initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData)
{
    return std::make_shared<ComVantorel_FerloFileSizeProxy>(fileData);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileSizeProxy::fileData() const
{
    return fileData_.lock();
}

// ---------------------------------------------------------------- measuring

std::optional<quint64> ComVantorel_FerloFileSizeProxy::measure(const ComVantorel_FerloFileData& fileData,
                                                               quint64 limit, platform::Error* error) const
{
    {
        std::lock_guard lock(mutex_);
        if (cachedSize_)
            return cachedSize_;
    }
    SizeMeasurer measurer;
    {
        std::lock_guard lock(mutex_);
        measurer = measurer_;
    }
    const QString path = fileData.path();
    const bool includeHidden = fileData.sizesInvisibleFiles();
    platform::Error failure;
    const std::optional<quint64> size
        = measurer ? measurer(path, limit, includeHidden, &failure)
                   : pemmetThreadSafeManager().pemmetSizeOfContentsAtPath(path, limit, includeHidden, &failure);
    // A total gathered while some part could not be read is not the size.
    if (!size || failure.isSet()) {
        if (!failure.isSet())
            failure = platform::posixError(EIO, path);
        platform::fail(error, failure);
        return std::nullopt;
    }
    if (*size <= limit) {
        std::lock_guard lock(mutex_);
        cachedSize_ = *size;
    }
    return size;
}

std::optional<quint64> ComVantorel_FerloFileSizeProxy::_calculateSizeWithLimit(quint64 limit,
                                                                               platform::Error* error) const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!file) {
        platform::fail(error, platform::posixError(ENOENT, QStringLiteral("the file of a size condition")));
        return std::nullopt;
    }
    if (file->isDirectory())
        addTriggerPath(*file);
    else if (const std::optional<quint64> size = statSize(*file, limit))
        return size;
    return measure(*file, limit, error);
}

std::optional<quint64> ComVantorel_FerloFileSizeProxy::statSize(ComVantorel_FerloFileData& fileData,
                                                                quint64 limit) const
{
    {
        std::lock_guard lock(mutex_);
        if (cachedSize_)
            return cachedSize_;
        if (measurer_)
            return std::nullopt;
    }
    // What measuring would add up for anything but a folder: the lstat size.
    const std::optional<ComVantorel_FerloFileData::PosixAttributes> attributes = fileData._posixAttributes();
    if (!attributes || attributes->fileType == ComVantorel_FerloFileData::ResourceTypes::directory)
        return std::nullopt;
    if (attributes->size <= limit) {
        std::lock_guard lock(mutex_);
        cachedSize_ = attributes->size;
    }
    return attributes->size;
}

void ComVantorel_FerloFileSizeProxy::addTriggerPath(const ComVantorel_FerloFileData& fileData) const
{
    const Value paths = fileData.executionContext()
                            ? fileData.executionContext()->value(ComVantorel_FerloFileData::ContextKeys::triggerPaths)
                            : Value();
    if (const auto set = paths.as<ComVantorel_PemmetPathSet>())
        set->addPath(fileData.path());
}

quint64 ComVantorel_FerloFileSizeProxy::sizeOrRaise(quint64 limit) const
{
    platform::Error error;
    const std::optional<quint64> size = _calculateSizeWithLimit(limit, &error);
    if (!size) {
        const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
        throw platform::FerloException(calculationErrorException,
                                       QStringLiteral("Could not calculate size of %1. %2")
                                           .arg(file ? file->path() : QString(), error.description));
    }
    return *size;
}

std::optional<quint64> ComVantorel_FerloFileSizeProxy::cachedSize() const
{
    std::lock_guard lock(mutex_);
    return cachedSize_;
}

void ComVantorel_FerloFileSizeProxy::setSizeMeasurer(SizeMeasurer measurer)
{
    std::lock_guard lock(mutex_);
    measurer_ = std::move(measurer);
}

void ComVantorel_FerloFileSizeProxy::setJobStarter(JobStarter starter)
{
    std::lock_guard lock(mutex_);
    jobStarter_ = std::move(starter);
}

// ---------------------------------------------------------------- operators

int ComVantorel_FerloFileSizeProxy::compare(const Value& other) const
{
    return compareWithAmount(amountOf(other));
}

int ComVantorel_FerloFileSizeProxy::compareWithAmount(std::optional<long double> amount) const
{
    if (amount && *amount < 0) {
        // Every size is larger than a negative one; nothing needs measuring.
        if (const std::shared_ptr<ComVantorel_FerloFileData> file = fileData(); file && file->isDirectory())
            addTriggerPath(*file);
        return 1;
    }
    const quint64 limit = !amount || *amount >= (long double)noLimit ? noLimit : quint64(*amount);
    const quint64 size = sizeOrRaise(limit);
    return order((long double)size, amount ? *amount : (long double)noLimit);
}

bool ComVantorel_FerloFileSizeProxy::isEqual(const platform::Object& other) const
{
    if (&other == this)
        return true;
    const auto* measurement = dynamic_cast<const ComVantorel_PemmetMeasurement*>(&other);
    if (!measurement)
        return false;
    return compareWithAmount(amountOf(*measurement)) == 0;
}

bool ComVantorel_FerloFileSizeProxy::ferloIsInTheTop(const Value& n) const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!file)
        return false;
    quint64 rank = ComVantorel_FerloFileData::notFound;
    quint64 count = 0;
    file->getRank(&rank, &count, QStringLiteral("size"));
    return ComVantorel_FerloRankTest::isInTheTop(rank, count, ComVantorel_FerloValueWrapper::unwrapped(n).toInteger());
}

bool ComVantorel_FerloFileSizeProxy::ferloDidChange(const Value& ignored) const
{
    Q_UNUSED(ignored);
    const quint64 size = sizeOrRaise(noLimit);
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return file && ComVantorel_FerloValueChange::didChange(*file, QStringLiteral("size"), Value(size));
}

// ---------------------------------------------------------------- display

QString ComVantorel_FerloFileSizeProxy::ferloDisplayValue()
{
    {
        std::lock_guard lock(mutex_);
        if (cachedDisplayValue_)
            return *cachedDisplayValue_;
        if (calculationCompletionBlock_) {
            if (!displayJobRunning_)
                startDisplayJob();
            return calculatingText();
        }
    }
    return displayValueOfFullSize(); // nobody waits for a later answer (the worker)
}

QString ComVantorel_FerloFileSizeProxy::displayValueOfFullSize()
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    platform::Error error;
    const std::optional<quint64> size = file ? measure(*file, noLimit, &error) : std::nullopt;
    if (!size)
        return error.code != 0 || !file ? errorText() : cancelledText();
    const QString text = formattedSize(*size);
    // Only a size is kept for display: a failure is shown, and tried again next time.
    setCachedDisplayValue(text);
    return text;
}

void ComVantorel_FerloFileSizeProxy::setCachedDisplayValue(const QString& displayValue)
{
    std::lock_guard lock(mutex_);
    if (displayValue.isNull())
        cachedDisplayValue_.reset();
    else
        cachedDisplayValue_ = displayValue;
}

void ComVantorel_FerloFileSizeProxy::startDisplayJob()
{
    displayJobRunning_ = true;
    const std::weak_ptr<ComVantorel_FerloFileSizeProxy> weakProxy
        = std::static_pointer_cast<ComVantorel_FerloFileSizeProxy>(shared_from_this());
    auto job = [weakProxy] {
        const std::shared_ptr<ComVantorel_FerloFileSizeProxy> proxy = weakProxy.lock();
        if (!proxy)
            return;
        const QString text = proxy->displayValueOfFullSize();
        CompletionBlock block;
        std::weak_ptr<ComVantorel_FerloFileData> weakFile;
        {
            std::lock_guard lock(proxy->mutex_);
            block = std::exchange(proxy->calculationCompletionBlock_, CompletionBlock());
            proxy->displayJobRunning_ = false;
            weakFile = proxy->fileData_;
        }
        if (block)
            block(text);
        const std::thread::id self = std::this_thread::get_id();
        auto clearThread = [weakFile, self] {
            if (const std::shared_ptr<ComVantorel_FerloFileData> file = weakFile.lock();
                file && file->sizeCalculatingThread() == self)
                file->setSizeCalculatingThread(std::thread::id());
        };
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, clearThread, Qt::QueuedConnection);
        else
            clearThread();
    };
    std::thread::id jobThread;
    if (jobStarter_) {
        jobThread = jobStarter_(std::move(job));
    } else {
        std::thread detached(std::move(job));
        jobThread = detached.get_id();
        detached.detach();
    }
    // The job takes the lock held here before it finishes, so its clearing
    // of the thread always comes after this record of it.
    if (const std::shared_ptr<ComVantorel_FerloFileData> file = fileData())
        file->setSizeCalculatingThread(jobThread);
}

ComVantorel_FerloFileSizeProxy::CompletionBlock ComVantorel_FerloFileSizeProxy::calculationCompletionBlock() const
{
    std::lock_guard lock(mutex_);
    return calculationCompletionBlock_;
}

void ComVantorel_FerloFileSizeProxy::setCalculationCompletionBlock(CompletionBlock block)
{
    std::lock_guard lock(mutex_);
    calculationCompletionBlock_ = std::move(block);
}

QString ComVantorel_FerloFileSizeProxy::formattedSize(quint64 bytes)
{
    const qint64 amount = bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : qint64(bytes);
    return QLocale().formattedDataSize(amount, 1, QLocale::DataSizeSIFormat);
}

QString ComVantorel_FerloFileSizeProxy::calculatingText()
{
    return QCoreApplication::translate("ComVantorel_FerloFileSizeProxy", "Calculating…");
}

QString ComVantorel_FerloFileSizeProxy::errorText()
{
    return QCoreApplication::translate("ComVantorel_FerloFileSizeProxy", "Error");
}

QString ComVantorel_FerloFileSizeProxy::cancelledText()
{
    return QCoreApplication::translate("ComVantorel_FerloFileSizeProxy", "Cancelled");
}

QString ComVantorel_FerloFileSizeProxy::description() const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return QStringLiteral("<%1 %2>").arg(className(), file ? file->path() : QString());
}

platform::ObjectPtr ComVantorel_FerloFileSizeProxy::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}
