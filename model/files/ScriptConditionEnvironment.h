#pragma once

#include "model/scripts/OSAScript.h"
#include "model/scripts/ScriptExecutionOptions.h"

#include "platform/core/Value.h"

#include <functional>
#include <optional>

class ComVantorel_FerloFileData;

// What the script conditions of the file data object (passesShellScript,
// passesJavaScript, ...) take from the program around them:
// - how a script runs: its time limit and the folder a shell script is
//   written to (ComVantorel_FerloScriptExecutionOptions);
// - the tokens of the rule, which live in the token model, a library built on
//   top of this one: the value of a format token named as an input attribute
//   (its valueWithContext with an empty context), and how a value the script
//   hands back reaches a custom token named as an output attribute.
//
// While an object of this class lives, its settings are the ones in force for
// the whole process; destroying it restores the ones before. A program
// installs one at start (the token model's set-up does), a test for its own
// duration.
//
// Without one installed: the default execution options; no format token is
// known (each is logged as an input of unknown type and left out); an output
// attribute is reached through ComVantorel_FerloRankToken, which the custom
// match tokens implement (name(), and setObjectValue() for the value).
class ComVantorel_FerloScriptConditionEnvironment {
public:
    // The value of an input attribute that is a format token; nothing when
    // `attribute` is no format token.
    using FormatTokenValue = std::function<std::optional<platform::Value>(const platform::Value& attribute)>;

    struct Settings {
        ComVantorel_FerloScriptExecutionOptions execution;
        FormatTokenValue formatTokenValue;
        // Either function left empty falls back to the match-token default above.
        ComVantorel_FerloOSAScript::OutputAttributeAccess outputAttributes;
    };

    explicit ComVantorel_FerloScriptConditionEnvironment(Settings settings);
    ~ComVantorel_FerloScriptConditionEnvironment();
    ComVantorel_FerloScriptConditionEnvironment(const ComVantorel_FerloScriptConditionEnvironment&) = delete;
    ComVantorel_FerloScriptConditionEnvironment& operator=(const ComVantorel_FerloScriptConditionEnvironment&) = delete;

    // The settings in force, with the defaults filled in.
    static Settings current();

    // The values of the script's input attributes for `file`, in order, as
    // the script conditions and actions hand them over: a format token's
    // value (null when empty), an attribute key's plain value (null when
    // missing); an entry of any other kind is logged ("Unknown input
    // attribute declaration type for %@: %@") and left out.
    static platform::Array inputValues(ComVantorel_FerloFileData& file, const ComVantorel_FerloOSAScript& script);

    // The default reach of output attributes (through ComVantorel_FerloRankToken).
    static ComVantorel_FerloOSAScript::OutputAttributeAccess matchTokenAccess();

private:
    Settings settings_;
    const ComVantorel_FerloScriptConditionEnvironment* previous_;
};
