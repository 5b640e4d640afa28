#pragma once

#include "model/scripts/CompiledOSAScript.h"

#include "pemmet/FileAlias.h"

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The AppleScript or JavaScript (OSA) script of a rule: either the compiled
// script itself, embedded in the rule (`scriptData`), or a reference to a
// script file (`scriptAlias`), together with the rule's declarations for it:
// the input attributes (format tokens, or attribute keys as strings) whose
// values are handed to the script with the file, and the output attributes
// (custom match tokens) that the script may set.
//
// The value keeps whatever it holds, byte for byte, whether or not it can run
// here: compiled AppleScript data from another system decodes, encodes and
// compares as it came. It runs through ComVantorel_FerloCompiledOSAScript,
// where only JavaScript is available; isValid() says why a script cannot run.
//
// Keyed coding: class "ComVantorel_FerloOSAScript", keys "data" (data),
// "alias" (a ComVantorel_PemmetFileAlias), "inputAttributes" (an array of
// strings and format tokens) and "outputAttributes" (an array of match
// tokens); a field that is not set is not written. Decoding refuses other
// kinds under these keys, and array elements of other classes.
//
// Identity: equal when both are embedded with equal data, or both refer to
// the same current path (or, when neither file can be found, the same last
// known path), and the attribute arrays are equal. The description, which
// enters the rule's signature, is "<path or data>:<input attributes>-<output
// attributes>", with the data and arrays in Value's canonical text and
// "(null)" for a referenced file that cannot be found and for an array never
// set. An array never set equals only another one never set.
class ComVantorel_FerloOSAScript final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOSAScript"); }
    // The classes the attribute arrays may hold (besides strings for inputs).
    static QString formatTokenClassName() { return QStringLiteral("ComVantorel_FerloFormatToken"); }
    static QString matchTokenClassName() { return QStringLiteral("ComVantorel_FerloMatchToken"); }
    // What an output attribute's custom token is named: this prefix and the
    // key a script answers in a dictionary.
    static QString customTokenPrefix() { return QStringLiteral("ferlocustomtoken:"); }

    // How a returned value reaches a declared output attribute: the rule model
    // gives a custom match token's name and its captured-value setter (which
    // derives the token's object value at once).
    struct OutputAttributeAccess {
        std::function<QString(const platform::Value& attribute)> name;
        std::function<void(const platform::Value& attribute, const platform::Value& value)> setCapturedValue;
    };

    // An empty value, for decoding.
    ComVantorel_FerloOSAScript() = default;
    ComVantorel_FerloOSAScript(const ComVantorel_FerloOSAScript& other);
    ComVantorel_FerloOSAScript& operator=(const ComVantorel_FerloOSAScript&) = delete;

    // An embedded script holding `data` (compiled script data).
    static std::shared_ptr<ComVantorel_FerloOSAScript> scriptWithData(const QByteArray& data);
    // A script that refers to the file of `alias` (a copy of it is kept).
    static std::shared_ptr<ComVantorel_FerloOSAScript> scriptWithAlias(
        const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias);
    // A script that refers to the file at `path`; none, with *error, when
    // nothing is there.
    static std::shared_ptr<ComVantorel_FerloOSAScript> scriptWithPath(const QString& path, platform::Error* error);
    // An embedded script holding the compiled data of `script`; none, after
    // logging "Could not initialize OSAScript: %@", when it does not compile.
    static std::shared_ptr<ComVantorel_FerloOSAScript> scriptWithCompiledScript(
        ComVantorel_FerloCompiledOSAScript& script);
    // An embedded script compiled from `source` in `languageName`; none when
    // the language is not available (AppleScript) or the source does not
    // compile (logged as above).
    static std::shared_ptr<ComVantorel_FerloOSAScript> scriptWithText(const QString& source,
                                                                       const QString& languageName);

    QByteArray scriptData() const { return scriptData_; }
    void setScriptData(const QByteArray& data) { scriptData_ = data; }
    std::shared_ptr<ComVantorel_PemmetFileAlias> scriptAlias() const { return scriptAlias_; }
    void setScriptAlias(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias);
    // The arrays are copied when set (their elements are shared); an array
    // never set reads as empty (and is not written).
    platform::Array inputAttributes() const { return inputAttributes_.value_or(platform::Array()); }
    void setInputAttributes(const platform::Array& attributes) { inputAttributes_ = attributes.copy(); }
    platform::Array outputAttributes() const { return outputAttributes_.value_or(platform::Array()); }
    void setOutputAttributes(const platform::Array& attributes) { outputAttributes_ = attributes.copy(); }

    // Whether the script is embedded (compiled data is set).
    bool isSelfContained() const { return !scriptData_.isNull(); }
    // The script file's current path; empty for an embedded script or a file
    // that cannot be found.
    QString path() const;
    // The path the file was last found at (empty for an embedded script).
    QString lastKnownPath() const;

    // The script, loaded and compiled; none, with *error, when:
    // - embedded data cannot be loaded: the runtime's error as it is (for
    //   AppleScript "AppleScript is not available on Linux.");
    // - the referenced file exists but cannot be loaded: code 23 of
    //   "FerloOSAScriptDomain", with the loader's message;
    // - the script does not compile, or its file cannot be found: code 42.
    std::shared_ptr<ComVantorel_FerloCompiledOSAScript> compiledScript(platform::Error* error) const;

    // Hands what a script returned to the output attributes: an array's
    // values in order (one beyond the declared attributes logs "More output
    // attributes exported by script than specified in the rule." and ends
    // it); a dictionary's values by key, to the attribute named
    // customTokenPrefix() + key (a key without one logs "OSAScript returns
    // value for token %@ but no such token was declared in the rule." and is
    // skipped). Answers false, assigning nothing, for any other value.
    bool applyValuesToOutputAttributes(const platform::Value& values, const OutputAttributeAccess& access) const;

    // The source of an embedded script; empty, after logging "Error loading
    // OSAScript: %@", when it has no readable source (AppleScript, or no data).
    QString scriptText() const;
    QString ferloSearchText() const { return scriptText(); }

    // Whether the script can run here; when not, *reason says why
    // ("AppleScript is not available on Linux.", a missing file, ...).
    bool isValid(QString* reason = nullptr) const;
    QString signature() const { return description(); }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    // Copies the data and the file reference and deep-copies both arrays.
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    // The path that stands for a referenced file in identity and description.
    QString identityPath() const;

    QByteArray scriptData_;
    std::shared_ptr<ComVantorel_PemmetFileAlias> scriptAlias_;
    std::optional<platform::Array> inputAttributes_;
    std::optional<platform::Array> outputAttributes_;
};
