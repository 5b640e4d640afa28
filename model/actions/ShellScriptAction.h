#pragma once

#include "model/actions/Action.h"

// "shellscript": runs a shell script with the file's path as its one
// argument; exit status 0 is success, after which the file data follows the
// item when the script moved or renamed it. The parameter is a shell script
// written inside the rule (ComVantorel_FerloShellScript, run with its
// interpreter) or a file reference to a script file (run as a program).
// Every run is bounded by the scripts' time limit (the process group is
// killed); a script that fails, could not start or ran out of time records
// "Shell script failed" on the file, which is then tried again later.
class ComVantorel_FerloShellScriptAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloShellScriptAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("shellscript"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool isValid() const override;
    // An embedded script's signature (interpreter and MD5 of the text), a
    // script file's path.
    QString formatParameterForSignature() const override;
    QString searchText() const override;
    // The script file's current path ("" for an embedded script).
    QString scriptPath() const;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloShellScriptAction>(); }

private:
    bool reportFailure(const FilePtr& file, platform::Dictionary* runDictionary, const QString& scriptPath,
                       const std::optional<int>& status, const platform::Error& error) const;
};
