/*
 * Builds the text and token lists of a row that shows a stored action without editing it.
 * displayText() joins two parts: kindName(), which asks the schema first and a local table second,
 * and reason(), which asks the action's concrete class why it cannot run. The action pointer is
 * set in the constructor and not replaced afterwards, so the answers differ between calls only if
 * the action object or the schema does. With a null pointer the texts and lists come back empty.
 */
#include "pane/editor/rows/PreservedActionController.h"

#include "pane/editor/rows/VocabularyTexts.h"

#include "model/actions/Action.h"
#include "model/actions/AutomatorAction.h"
#include "model/actions/OSAScriptAction.h"
#include "model/actions/UnavailableKindAction.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSchemaEntry.h"

#include <QCoreApplication>
#include <QHash>

ComVantorel_FerloPreservedActionController::ComVantorel_FerloPreservedActionController(ActionPtr stored)
    : action_(std::move(stored))
{
}

namespace {

// The kinds this system keeps but never offers, so the vocabulary does not
// name them: their names as the menus of the system they come from did.
const char* unofferedKindTitle(const QString& name)
{
    // Built once, on the first call. The titles are only marked for translation here; kindName()
    // translates them later and has to use the same context string, or the lookup finds no
    // translation.
    static const QHash<QString, const char*> titles{
        {QStringLiteral("applescript"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Run AppleScript")},
        {QStringLiteral("osascript"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Run Script")},
        {QStringLiteral("automator"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Run Automator Workflow")},
        {QStringLiteral("photos"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Import into Photos")},
        {QStringLiteral("itunes"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Import into iTunes")},
        {QStringLiteral("iphoto"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Import into iPhoto")},
        {QStringLiteral("aperture"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Import into Aperture")},
        {QStringLiteral("hideextension"), QT_TRANSLATE_NOOP("ComVantorel_FerloActionRowContent", "Hide Extension")},
    };
    // Null tells the caller that the table has no title, so that it can fall back to the stored
    // name.
    return titles.value(name, nullptr);
}

} // namespace

QString ComVantorel_FerloPreservedActionController::kindName(const ComVantorel_FerloRuleSchema& schema) const
{
    if (!action_)
        return QString();
    // A kind the schema lacks and an entry without a display name both end as an empty title, so
    // both go on to the local table.
    const std::optional<platform::Dictionary> kind = schema.actionDictionaryForName(action_->name());
    const QString title = kind ? ComVantorel_FerloRuleSchemaEntry::ferloActionDisplayName(*kind).toString() : QString();
    if (!title.isEmpty())
        return ComVantorel_FerloVocabularyTexts::translated(title);
    // Last steps of the fallback: "photos" without a schema title gives the translated "Import
    // into Photos", while a name that is not in the table either is shown as stored.
    const char* unoffered = unofferedKindTitle(action_->name());
    return unoffered ? QCoreApplication::translate("ComVantorel_FerloActionRowContent", unoffered) : action_->name();
}

QString ComVantorel_FerloPreservedActionController::reason() const
{
    QString why;
    // Casting a null pointer gives null, so an empty row passes through all the branches and keeps
    // an empty reason. For scripts and workflows isValid() is called for the text it may leave in
    // `why`; its result is not used.
    if (const auto* unavailable = dynamic_cast<const ComVantorel_FerloUnavailableKindAction*>(action_.get()))
        why = unavailable->unavailableReason();
    else if (const auto* script = dynamic_cast<const ComVantorel_FerloOSAScriptAction*>(action_.get()))
    {
        // An AppleScript never runs here, whatever the script it holds.
        if (script->languageDisplayName() == QLatin1String("AppleScript"))
            why = tr("AppleScript is not available on Linux.");
        else
            script->isValid(&why);
    }
    else if (const auto* workflow = dynamic_cast<const ComVantorel_FerloAutomatorAction*>(action_.get()))
        workflow->isValid(&why);
    return why;
}

QString ComVantorel_FerloPreservedActionController::displayText(const ComVantorel_FerloRuleSchema& schema) const
{
    if (!action_)
        return QString();
    const QString kind = kindName(schema);
    const QString why = reason();
    if (!why.isEmpty())
        return kind + QStringLiteral(" — ") + why;
    // Reached only without a reason, so a row shows either why the action cannot run or its
    // parameter. A kind "Copy" with the parameter "Backup" reads "Copy: Backup".
    const QString parameter = action_->formatParameterForSignature();
    return parameter.isEmpty() ? kind : kind + QStringLiteral(": ") + parameter;
}

QList<platform::ObjectPtr> ComVantorel_FerloPreservedActionController::customTokenDefinitions() const
{
    return action_ ? action_->definedCustomTokens() : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloPreservedActionController::usedCustomTokens() const
{
    return action_ ? action_->usedCustomTokens() : QList<platform::ObjectPtr>();
}
