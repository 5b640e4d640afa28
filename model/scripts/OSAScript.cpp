#include "model/scripts/OSAScript.h"

#include "model/scripts/OSAScriptErrors.h"

#include "pemmet/CollectionHelpers.h"
#include "pemmet/Logging.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

namespace {

const QString dataKey = QStringLiteral("data");
const QString aliasKey = QStringLiteral("alias");
const QString inputAttributesKey = QStringLiteral("inputAttributes");
const QString outputAttributesKey = QStringLiteral("outputAttributes");
const QString nullText = QStringLiteral("(null)");

std::shared_ptr<ComVantorel_PemmetFileAlias> copyOf(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias)
{
    return alias ? std::dynamic_pointer_cast<ComVantorel_PemmetFileAlias>(alias->copy()) : nullptr;
}

std::optional<platform::Array> deepCopyOf(const std::optional<platform::Array>& array)
{
    if (!array)
        return std::nullopt;
    return pemmetDeepCopy(*array).toArray();
}

bool sameArrays(const std::optional<platform::Array>& a, const std::optional<platform::Array>& b)
{
    return a.has_value() == b.has_value() && (!a || a->isEqual(*b));
}

QString describeArray(const std::optional<platform::Array>& array)
{
    return array ? platform::Value(*array).description() : nullText;
}

bool isObjectOfClass(const platform::Value& value, const QString& className)
{
    return value.isObject() && platform::ClassRegistry::isAllowed(value.toObject()->className(), {className});
}

// The array under `key`, checked element by element; false (with the coder
// failed) for another kind or a foreign element.
bool decodeAttributes(platform::KeyedUnarchiver& coder, const QString& key, bool stringsAllowed,
                      const QString& tokenClass, std::optional<platform::Array>* out)
{
    const platform::Value value = coder.decodeObject(key);
    out->reset();
    if (value.isNull())
        return true;
    bool sound = value.isArray();
    for (const platform::Value& element : value.toArray())
        sound = sound && ((stringsAllowed && element.isString()) || isObjectOfClass(element, tokenClass));
    if (!sound) {
        coder.failWithError({QString::fromLatin1(platform::keyedarchive::errorDomain),
                             platform::keyedarchive::errorCodeCorrupt,
                             QStringLiteral("A script's \"%1\" must be a list of %2.")
                                 .arg(key, stringsAllowed ? QStringLiteral("attribute keys and format tokens")
                                                          : QStringLiteral("custom tokens"))});
        return false;
    }
    *out = value.toArray();
    return true;
}

} // namespace

ComVantorel_FerloOSAScript::ComVantorel_FerloOSAScript(const ComVantorel_FerloOSAScript& other)
    : platform::Object(other), scriptData_(other.scriptData_), scriptAlias_(copyOf(other.scriptAlias_)),
      inputAttributes_(deepCopyOf(other.inputAttributes_)), outputAttributes_(deepCopyOf(other.outputAttributes_))
{
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScript::scriptWithData(const QByteArray& data)
{
    auto script = std::make_shared<ComVantorel_FerloOSAScript>();
    // An embedded script is one with data, even empty data.
    script->scriptData_ = data.isNull() ? QByteArray("") : data;
    return script;
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScript::scriptWithAlias(
    const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias)
{
    auto script = std::make_shared<ComVantorel_FerloOSAScript>();
    script->setScriptAlias(alias);
    return script;
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScript::scriptWithPath(const QString& path,
                                                                                     platform::Error* error)
{
    const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, error);
    return alias ? scriptWithAlias(alias) : nullptr;
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScript::scriptWithCompiledScript(
    ComVantorel_FerloCompiledOSAScript& script)
{
    platform::Error error;
    const QByteArray data = script.compiledData(&error);
    if (data.isEmpty()) {
        PemmetLog(QStringLiteral("Could not initialize OSAScript: %1").arg(error.description));
        return nullptr;
    }
    return scriptWithData(data);
}

std::shared_ptr<ComVantorel_FerloOSAScript> ComVantorel_FerloOSAScript::scriptWithText(const QString& source,
                                                                                     const QString& languageName)
{
    platform::Error error;
    const auto script = ComVantorel_FerloCompiledOSAScript::scriptWithSource(source, languageName, &error);
    if (!script) {
        PemmetLog(QStringLiteral("Could not initialize OSAScript: %1").arg(error.description));
        return nullptr;
    }
    return scriptWithCompiledScript(*script);
}

void ComVantorel_FerloOSAScript::setScriptAlias(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias)
{
    scriptAlias_ = copyOf(alias);
}

QString ComVantorel_FerloOSAScript::path() const
{
    return scriptAlias_ ? scriptAlias_->path() : QString();
}

QString ComVantorel_FerloOSAScript::lastKnownPath() const
{
    return scriptAlias_ ? scriptAlias_->lastResolvedPath() : QString();
}

QString ComVantorel_FerloOSAScript::identityPath() const
{
    const QString current = path();
    return current.isEmpty() ? lastKnownPath() : current;
}

std::shared_ptr<ComVantorel_FerloCompiledOSAScript> ComVantorel_FerloOSAScript::compiledScript(
    platform::Error* error) const
{
    std::shared_ptr<ComVantorel_FerloCompiledOSAScript> script;
    if (isSelfContained()) {
        script = ComVantorel_FerloCompiledOSAScript::scriptWithData(scriptData_, error);
        if (!script)
            return nullptr;
    } else if (const QString file = path(); !file.isEmpty()) {
        platform::Error loadError;
        script = ComVantorel_FerloCompiledOSAScript::scriptWithContentsOfFile(file, &loadError);
        if (!script) {
            platform::fail(error, {ferloOSAScriptErrorDomain, ferloOSAScriptLoadError, loadError.description});
            return nullptr;
        }
    }
    if (!script) {
        platform::fail(error, {ferloOSAScriptErrorDomain, ferloOSAScriptCompileError,
                               QStringLiteral("The script file %1 cannot be found.").arg(lastKnownPath())});
        return nullptr;
    }
    platform::Dictionary errorInfo;
    if (!script->compile(&errorInfo)) {
        platform::fail(error, {ferloOSAScriptErrorDomain, ferloOSAScriptCompileError,
                               errorInfo.value(ferloOSAScriptErrorMessageKey).toString()});
        return nullptr;
    }
    return script;
}

bool ComVantorel_FerloOSAScript::applyValuesToOutputAttributes(const platform::Value& values,
                                                               const OutputAttributeAccess& access) const
{
    if ((!values.isArray() && !values.isDictionary()) || !access.name || !access.setCapturedValue)
        return false;
    const platform::Array outputs = outputAttributes();
    if (values.isArray()) {
        const platform::Array list = values.toArray();
        for (qsizetype i = 0; i < list.count(); ++i) {
            if (i >= outputs.count()) {
                PemmetLog(QStringLiteral("More output attributes exported by script than specified in the rule."));
                break;
            }
            access.setCapturedValue(outputs.at(i), list.at(i));
        }
        return true;
    }
    for (const auto& [key, value] : values.toDictionary()) {
        const QString name = customTokenPrefix() + key;
        const qsizetype index = [&] {
            for (qsizetype i = 0; i < outputs.count(); ++i)
                if (access.name(outputs.at(i)) == name)
                    return i;
            return qsizetype(-1);
        }();
        if (index < 0)
            PemmetLog(QStringLiteral("OSAScript returns value for token %1 but no such token was declared in the rule.")
                          .arg(name));
        else
            access.setCapturedValue(outputs.at(index), value);
    }
    return true;
}

QString ComVantorel_FerloOSAScript::scriptText() const
{
    platform::Error error{ferloOSAScriptErrorDomain, ferloOSAScriptCompileError,
                          QStringLiteral("The script is not embedded in the rule.")};
    const auto script =
        isSelfContained() ? ComVantorel_FerloCompiledOSAScript::scriptWithData(scriptData_, &error) : nullptr;
    if (!script) {
        PemmetLog(QStringLiteral("Error loading OSAScript: %1").arg(error.description));
        return QString();
    }
    return script->source();
}

bool ComVantorel_FerloOSAScript::isValid(QString* reason) const
{
    platform::Error error;
    std::shared_ptr<ComVantorel_FerloCompiledOSAScript> script;
    if (isSelfContained())
        script = ComVantorel_FerloCompiledOSAScript::scriptWithData(scriptData_, &error);
    else if (!scriptAlias_)
        error.description = QStringLiteral("The script has neither embedded data nor a script file.");
    else if (const QString file = path(); file.isEmpty())
        error.description = QStringLiteral("The script file %1 cannot be found.").arg(lastKnownPath());
    else
        script = ComVantorel_FerloCompiledOSAScript::scriptWithContentsOfFile(file, &error);
    if (!script && reason)
        *reason = error.description;
    return script != nullptr;
}

bool ComVantorel_FerloOSAScript::isEqual(const platform::Object& other) const
{
    if (this == &other)
        return true;
    const auto* script = dynamic_cast<const ComVantorel_FerloOSAScript*>(&other);
    if (!script || script->isSelfContained() != isSelfContained())
        return false;
    const bool sameScript =
        isSelfContained() ? script->scriptData_ == scriptData_ : script->identityPath() == identityPath();
    return sameScript && sameArrays(inputAttributes_, script->inputAttributes_)
        && sameArrays(outputAttributes_, script->outputAttributes_);
}

std::size_t ComVantorel_FerloOSAScript::hash() const
{
    const std::size_t script = isSelfContained() ? qHash(scriptData_) : qHash(identityPath());
    const auto arrayHash = [](const std::optional<platform::Array>& array) {
        return array ? platform::Value(*array).hash() : std::size_t(0);
    };
    return script ^ arrayHash(inputAttributes_) ^ arrayHash(outputAttributes_);
}

QString ComVantorel_FerloOSAScript::description() const
{
    QString script = isSelfContained() ? platform::Value(scriptData_).description() : path();
    if (script.isEmpty())
        script = nullText;
    return script + QLatin1Char(':') + describeArray(inputAttributes_) + QLatin1Char('-')
        + describeArray(outputAttributes_);
}

platform::ObjectPtr ComVantorel_FerloOSAScript::copy() const
{
    return std::make_shared<ComVantorel_FerloOSAScript>(*this);
}

void ComVantorel_FerloOSAScript::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (isSelfContained())
        coder.encodeObject(dataKey, scriptData_);
    if (scriptAlias_)
        coder.encodeObject(aliasKey, platform::Value(scriptAlias_));
    if (inputAttributes_)
        coder.encodeObject(inputAttributesKey, *inputAttributes_);
    if (outputAttributes_)
        coder.encodeObject(outputAttributesKey, *outputAttributes_);
}

bool ComVantorel_FerloOSAScript::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value data = coder.decodeObject(dataKey);
    const platform::Value alias = coder.decodeObject(aliasKey);
    const auto fileAlias = alias.as<ComVantorel_PemmetFileAlias>();
    if ((!data.isNull() && !data.isData()) || (!alias.isNull() && !fileAlias)) {
        coder.failWithError({QString::fromLatin1(platform::keyedarchive::errorDomain),
                             platform::keyedarchive::errorCodeCorrupt,
                             QStringLiteral("A script's \"data\" must be data and its \"alias\" a file alias.")});
        return false;
    }
    if (!decodeAttributes(coder, inputAttributesKey, true, formatTokenClassName(), &inputAttributes_)
        || !decodeAttributes(coder, outputAttributesKey, false, matchTokenClassName(), &outputAttributes_))
        return false;
    scriptData_ = data.isData() ? (data.toData().isNull() ? QByteArray("") : data.toData()) : QByteArray();
    scriptAlias_ = fileAlias;
    return true;
}
