#include "model/files/TextContentProxy.h"

#include "model/files/Common.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileData.h"
#include "model/files/StringMatching.h"
#include "model/files/TextContentCache.h"
#include "model/files/TextExtraction.h"
#include "model/files/TextSearch.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/Logging.h"
#include "pemmet/Task.h"
#include "pemmet/TextImporter.h"
#include "platform/core/FerloException.h"

#include <QCoreApplication>
#include <QUrl>

#include <thread>

using platform::Value;

ComVantorel_FerloTextContentProxy::ComVantorel_FerloTextContentProxy(
    const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
    : fileData_(fileData), extractionTimeout_(PemmetTaskOptions().timeoutSeconds)
{
}

std::shared_ptr<ComVantorel_FerloTextContentProxy>
ComVantorel_FerloTextContentProxy::initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData)
{
    return std::make_shared<ComVantorel_FerloTextContentProxy>(fileData);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloTextContentProxy::fileData() const
{
    return fileData_.lock();
}

// ---------------------------------------------------------------- tests

bool ComVantorel_FerloTextContentProxy::containsText(const Value& text)
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(text);
    const QString searched = plain.isString() ? plain.toString() : plain.description();
    const std::optional<QString> content = textContent();
    return content && ComVantorel_FerloTextSearch::containsWordStartingWith(*content, searched);
}

bool ComVantorel_FerloTextContentProxy::containsPattern(const Value& pattern)
{
    const platform::ObjectPtr object = ComVantorel_FerloValueWrapper::unwrapped(pattern).toObject();
    const auto* matching = dynamic_cast<const ComVantorel_FerloStringMatching*>(object.get());
    if (!matching) {
        const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
        throw platform::FerloException(ComVantorel_FerloFileData::ruleEvaluationException,
                                       QStringLiteral("A text pattern condition on %1 has no pattern.")
                                           .arg(file ? file->path() : QString()));
    }
    const std::optional<QString> content = textContent();
    return content && matching->matchesString(*content, true);
}

// ---------------------------------------------------------------- loading

std::optional<QString> ComVantorel_FerloTextContentProxy::textContent()
{
    std::lock_guard loading(loadMutex_);
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!file)
        return std::nullopt;
    if (const QString cached = file->cachedTextContent(); !cached.isNull())
        return cached;
    // Every read makes a proxy of its own: those of one file data that come
    // while its text is being extracted wait for that extraction.
    bool runs = false;
    const std::shared_ptr<ComVantorel_FerloTextExtraction> extraction = file->joinTextExtraction(&runs);
    if (!runs)
        return extraction->wait();
    try {
        std::optional<QString> text = extraction->run([&] { return extract(*file); });
        file->endTextExtraction(extraction);
        return text;
    } catch (...) {
        file->endTextExtraction(extraction);
        throw;
    }
}

std::optional<QString> ComVantorel_FerloTextContentProxy::extract(ComVantorel_FerloFileData& file) const
{
    // The extraction that kept the text may have ended since it was looked for.
    if (const QString cached = file.cachedTextContent(); !cached.isNull())
        return cached;
    const QString path = file.path();
    ComVantorel_FerloFileContentTypeProxy types(fileData_);
    const bool pdf = types.isType(pdfType);
    // Plain text is its own text: keeping a copy would save nothing.
    const bool kept = pdf || !types.isType(plainTextType);
    const ComVantorel_FerloTextContentCache cache = ComVantorel_FerloTextContentCache::userCache();
    const auto identity = kept ? ComVantorel_FerloTextContentCache::identityOfFileAtPath(path) : std::nullopt;
    if (identity) {
        if (std::optional<QString> text = cache.text(*identity)) {
            file.setCachedTextContent(*text);
            return text;
        }
    }
    std::optional<QString> text;
    if (pdf)
        text = extractWithImporter(path);
    else
        text = ComVantorel_PemmetTextImporter::textContentOfFileAtURL(QUrl::fromLocalFile(path));
    if (!text)
        return std::nullopt;
    QString decomposed = text->normalized(QString::NormalizationForm_D);
    if (decomposed.isNull())
        decomposed = QLatin1String(""); // an empty document has text: none at all
    file.setCachedTextContent(decomposed);
    // A file that changed while it was read may have given a mixture: not kept.
    platform::Error error;
    if (identity && ComVantorel_FerloTextContentCache::identityOfFileAtPath(path) == identity
        && !cache.store(*identity, decomposed, &error) && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Could not keep the text of %1: %2").arg(path, error.description));
    return decomposed;
}

QString ComVantorel_FerloTextContentProxy::extractWithImporter(const QString& path) const
{
    PemmetTaskOptions options;
    {
        std::lock_guard lock(mutex_);
        options.timeoutSeconds = extractionTimeout_;
    }
    QByteArray output;
    QByteArray errorOutput;
    platform::Error error;
    const bool debug = pemmetDebugOn();
    if (pemmetLaunchAndWaitUntilExitWithInput(ComVantorel_FerloCommon::importerPath(), {path}, nullptr, &output,
                                              debug ? &errorOutput : nullptr, nullptr, &error, options))
        return QString::fromUtf8(output);
    PemmetLog(QStringLiteral("Could not import text data for file: %1 (%2)").arg(path, error.description));
    if (debug)
        PemmetLog(QStringLiteral("DEBUG: %1").arg(QString::fromUtf8(errorOutput)));
    throw platform::FerloException(
        ComVantorel_FerloFileData::ruleEvaluationException,
        QCoreApplication::translate("ComVantorel_FerloTextContentProxy", "Could not import text from %1.").arg(path));
}

// ---------------------------------------------------------------- display

QString ComVantorel_FerloTextContentProxy::ferloDisplayValue()
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!file)
        return QString();
    if (const QString cached = file->cachedTextContent(); !cached.isNull())
        return cached;
    {
        std::lock_guard lock(mutex_);
        if (loadingCompletionBlock_) {
            if (!loadingJobRunning_)
                startLoadingJob();
            return loadingText();
        }
    }
    return textOrReason(); // nobody waits for a later answer (the worker)
}

QString ComVantorel_FerloTextContentProxy::textOrReason()
{
    try {
        return textContent().value_or(QString());
    } catch (const platform::FerloException& exception) {
        return exception.reason();
    }
}

void ComVantorel_FerloTextContentProxy::startLoadingJob()
{
    loadingJobRunning_ = true;
    const std::weak_ptr<ComVantorel_FerloTextContentProxy> weakProxy
        = std::static_pointer_cast<ComVantorel_FerloTextContentProxy>(shared_from_this());
    std::thread([weakProxy] {
        const std::shared_ptr<ComVantorel_FerloTextContentProxy> proxy = weakProxy.lock();
        if (!proxy)
            return;
        const QString text = proxy->textOrReason();
        CompletionBlock block;
        {
            std::lock_guard lock(proxy->mutex_);
            block = std::exchange(proxy->loadingCompletionBlock_, CompletionBlock());
            proxy->loadingJobRunning_ = false;
        }
        if (block)
            block(text);
    }).detach();
}

ComVantorel_FerloTextContentProxy::CompletionBlock ComVantorel_FerloTextContentProxy::loadingCompletionBlock() const
{
    std::lock_guard lock(mutex_);
    return loadingCompletionBlock_;
}

void ComVantorel_FerloTextContentProxy::setLoadingCompletionBlock(CompletionBlock block)
{
    std::lock_guard lock(mutex_);
    loadingCompletionBlock_ = std::move(block);
}

double ComVantorel_FerloTextContentProxy::extractionTimeout() const
{
    std::lock_guard lock(mutex_);
    return extractionTimeout_;
}

void ComVantorel_FerloTextContentProxy::setExtractionTimeout(double seconds)
{
    std::lock_guard lock(mutex_);
    extractionTimeout_ = seconds;
}

QString ComVantorel_FerloTextContentProxy::loadingText()
{
    return QCoreApplication::translate("ComVantorel_FerloTextContentProxy", "Loading…");
}

QString ComVantorel_FerloTextContentProxy::description() const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return QStringLiteral("<%1 %2>").arg(className(), file ? file->path() : QString());
}

platform::ObjectPtr ComVantorel_FerloTextContentProxy::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}
