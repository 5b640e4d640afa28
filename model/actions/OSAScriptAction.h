#pragma once

#include "model/actions/Action.h"

class ComVantorel_FerloOSAScript;

// "osascript": hands the matching file to the handler "ferloProcessFile" of
// an AppleScript or JavaScript script (the parameter, a
// ComVantorel_FerloOSAScript) as (file path, array of input attribute
// values). The AppleScript and JavaScript actions derive from it and differ
// only in their names; the AppleScript handler is called by its lower-case
// name. Only JavaScript runs on this system (bounded by the scripts' time
// limit: a script that runs out of time fails and the file is tried again);
// AppleScript scripts keep their data and are not valid, saying why.
//
// What the handler answers may be an object with:
// - "ferloStop" (a number or boolean): stored as the run's "Stop";
// - "ferloSwitchFile" (a path, or a file URL as text): the file data now
//   stands for that item; "Track Output File" and "Dirty" are set;
// - "ferloOutputAttributes" (an array, or an object keyed by token name):
//   values for the rule's custom tokens, which later actions render; when it
//   is absent, "ferloExportTokens" is read the same way.
// A value of the wrong type fails the action (logged "Invalid type given
// for %@ key returned from script.").
//
// Signature: the script's own signature (its data or path and both
// attribute arrays) digested with MD5, so that any edit of the script or of
// its attributes changes the rule's signature.
class ComVantorel_FerloOSAScriptAction : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOSAScriptAction"); }
    static void registerKind();
    static constexpr const char* handlerName = "ferloProcessFile";

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("osascript"); }
    virtual QString languageDisplayName() const { return QStringLiteral("OSAScript"); }

    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool isValid() const override { return isValid(nullptr); }
    // Whether the script can run here; *reason says why not.
    bool isValid(QString* reason) const;
    QString formatParameterForSignature() const override;
    QString searchText() const override;
    QList<platform::ObjectPtr> definedCustomTokens() const override;
    QList<platform::ObjectPtr> usedCustomTokens() const override;
    QList<platform::ObjectPtr> referencedTokens() const override;
    QList<platform::ObjectPtr> referencingTokens() const override;
    // The script file's current path ("" for an embedded script).
    QString scriptPath() const;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override
    {
        return std::make_shared<ComVantorel_FerloOSAScriptAction>();
    }

private:
    std::shared_ptr<ComVantorel_FerloOSAScript> script() const;
    bool reportLoadFailure(const ComVantorel_FerloOSAScript& script, const platform::Error& error, const FilePtr& file,
                           platform::Dictionary* runDictionary) const;
    bool reportFailure(const FilePtr& file, platform::Dictionary* runDictionary) const;
    bool readAnswer(const platform::Dictionary& answer, const ComVantorel_FerloOSAScript& script, const FilePtr& file,
                    platform::Dictionary* runDictionary) const;
};
