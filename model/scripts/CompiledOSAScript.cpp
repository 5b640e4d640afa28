#include "model/scripts/CompiledOSAScript.h"

#include "model/scripts/JavaScriptRunner.h"
#include "model/scripts/OSAScriptErrors.h"

#include "platform/core/PropertyList.h"
#include "platform/system/SmallFileReader.h"

namespace {

const QByteArray javaScriptHeader = QByteArrayLiteral("JsOsaDAS1.001.00");
const QByteArray javaScriptMagic = QByteArrayLiteral("JsOsaDAS");
const QByteArray appleScriptMagic = QByteArrayLiteral("FasdUAS");
const QString scriptKey = QStringLiteral("script");
const QByteArray utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Script files larger than this are not scripts anyone wrote by hand.
constexpr qint64 maxScriptFileBytes = 16 * 1024 * 1024;

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> failLoading(platform::Error* error, long long status,
                                                                const QString& message)
{
    platform::fail(error, {ferloOSStatusErrorDomain, status, message});
    return nullptr;
}

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> appleScriptUnavailable(platform::Error* error)
{
    return failLoading(error, ferloOSAStatusLanguageUnavailable,
                       ComVantorel_FerloCompiledOSAScript::appleScriptUnavailableMessage());
}

bool decodeUtf8(QByteArray bytes, QString* text)
{
    if (bytes.startsWith(utf8ByteOrderMark))
        bytes.remove(0, utf8ByteOrderMark.size());
    *text = QString::fromUtf8(bytes);
    return text->toUtf8() == bytes;
}

} // namespace

QStringList ComVantorel_FerloCompiledOSAScript::availableLanguageNames()
{
    return {javaScriptLanguageName()};
}

QString ComVantorel_FerloCompiledOSAScript::languageNameOfData(const QByteArray& data)
{
    if (data.startsWith(javaScriptMagic))
        return javaScriptLanguageName();
    if (data.startsWith(appleScriptMagic))
        return appleScriptLanguageName();
    return QString();
}

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> ComVantorel_FerloCompiledOSAScript::scriptWithData(
    const QByteArray& data, platform::Error* error)
{
    const QString language = languageNameOfData(data);
    if (language == appleScriptLanguageName())
        return appleScriptUnavailable(error);
    if (language.isEmpty())
        return failLoading(error, ferloOSAStatusNotAScript, QStringLiteral("The data is not a compiled script."));
    const platform::Value root = data.startsWith(javaScriptHeader)
        ? platform::PropertyList::read(data.mid(javaScriptHeader.size()))
        : platform::Value();
    const platform::Value source = root.toDictionary().value(scriptKey);
    if (!root.isDictionary() || !source.isString())
        return failLoading(error, ferloOSAStatusNotAScript, QStringLiteral("The compiled JavaScript data is damaged."));
    return std::make_shared<ComVantorel_FerloCompiledOSAScript>(source.toString());
}

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> ComVantorel_FerloCompiledOSAScript::scriptWithContentsOfFile(
    const QString& path, platform::Error* error)
{
    QByteArray contents;
    if (!platform::SmallFileReader::read(path, maxScriptFileBytes, &contents, error))
        return nullptr;
    if (!languageNameOfData(contents).isEmpty())
        return scriptWithData(contents, error);
    if (!path.endsWith(QLatin1String(".js"), Qt::CaseInsensitive))
        return appleScriptUnavailable(error);
    QString source;
    if (!decodeUtf8(contents, &source))
        return failLoading(error, ferloOSAStatusNotAScript,
                           QStringLiteral("The script file %1 is not UTF-8 text.").arg(path));
    return std::make_shared<ComVantorel_FerloCompiledOSAScript>(source);
}

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> ComVantorel_FerloCompiledOSAScript::scriptWithSource(
    const QString& source, const QString& languageName, platform::Error* error)
{
    if (languageName == appleScriptLanguageName())
        return appleScriptUnavailable(error);
    if (languageName != javaScriptLanguageName())
        return failLoading(error, ferloOSAStatusLanguageUnavailable,
                           QStringLiteral("There is no script language named \"%1\".").arg(languageName));
    return std::make_shared<ComVantorel_FerloCompiledOSAScript>(source);
}

bool ComVantorel_FerloCompiledOSAScript::compile(platform::Dictionary* errorInfo)
{
    if (!compiled_)
        compiled_ = ComVantorel_FerloJavaScriptRunner::checkSyntax(source_, errorInfo);
    return compiled_;
}

QByteArray ComVantorel_FerloCompiledOSAScript::compiledData(platform::Error* error)
{
    platform::Dictionary errorInfo;
    if (!compile(&errorInfo)) {
        platform::fail(error, ferloErrorWithOSAErrorInfo(errorInfo).value_or(platform::Error()));
        return QByteArray();
    }
    const QByteArray list = platform::PropertyList::write(platform::Dictionary{{scriptKey, source_}},
                                                          platform::PropertyListFormat::Binary, error);
    return list.isEmpty() ? QByteArray() : javaScriptHeader + list;
}

bool ComVantorel_FerloCompiledOSAScript::executeHandler(const QString& name, const platform::Array& arguments,
                                                        platform::Value* result, platform::Dictionary* errorInfo,
                                                        const ComVantorel_FerloScriptExecutionOptions& options) const
{
    return ComVantorel_FerloJavaScriptRunner::callHandler(source_, name, arguments, result, errorInfo, options);
}
