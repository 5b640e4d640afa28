// What a rule's conditions and actions refer to: scripts, attributes, kinds,
// folders, applications, servers and tags. The rule set gathers these over
// all folders so that the pane can tell what is in use.

#include "model/rules/Rule.h"

#include "model/actions/Action.h"
#include "model/files/AppData.h"
#include "model/files/Folder.h"
#include "model/rules/PredicateExtensions.h"
#include "model/scripts/OSAScript.h"

#include "pemmet/FileAlias.h"

#include "platform/core/ClassRegistry.h"

namespace {

// The values of the comparisons on `attribute` that `accept` takes.
template <typename Accept>
platform::Array conditionValues(const std::vector<platform::PredicatePtr>& comparisons, const QString& attribute,
                                Accept accept)
{
    platform::Array values;
    for (const platform::PredicatePtr& node : comparisons) {
        if (ferloAttribute(*node).toString() != attribute)
            continue;
        const platform::Value value = ferloValue(*node);
        if (accept(value))
            values.append(value);
    }
    return values;
}

bool isScriptReference(const platform::Value& value)
{
    return value.as<ComVantorel_FerloOSAScript>() || value.as<ComVantorel_PemmetFileAlias>();
}

} // namespace

platform::Array ComVantorel_FerloRule::referencedCriteriaShellScripts() const
{
    return conditionValues(allNodes(), QStringLiteral("shellScript"),
                           [](const platform::Value& value) { return bool(value.as<ComVantorel_PemmetFileAlias>()); });
}

platform::Array ComVantorel_FerloRule::referencedCriteriaAppleScripts() const
{
    return conditionValues(allNodes(), QStringLiteral("appleScript"), isScriptReference);
}

platform::Array ComVantorel_FerloRule::referencedCriteriaJavaScripts() const
{
    return conditionValues(allNodes(), QStringLiteral("javaScript"), isScriptReference);
}

QStringList ComVantorel_FerloRule::referencedNonstandardAttributes() const
{
    QStringList attributes;
    for (const platform::PredicatePtr& node : allNodes()) {
        const platform::Value attribute = ferloAttribute(*node);
        if (!attribute.isString())
            continue;
        const QString key = attribute.toString();
        if (key.startsWith(QStringLiteral("ferlospot:")) || key.startsWith(QStringLiteral("ferlobuiltin:")))
            attributes.append(key);
    }
    return attributes;
}

QStringList ComVantorel_FerloRule::referencedSpotlightKinds() const
{
    QStringList kinds;
    const platform::Array values = conditionValues(allNodes(), QStringLiteral("typeObject"), [](const auto& value) {
        return value.isString() && value.toString().startsWith(QStringLiteral("ferlokind:"));
    });
    for (const platform::Value& value : values)
        kinds.append(value.toString());
    return kinds;
}

namespace {

// The parameters of `actions` that are of `actionClass` (empty: any) and
// that `accept` takes.
template <typename Accept>
platform::Array actionParameters(const std::vector<std::shared_ptr<ComVantorel_FerloAction>>& actions,
                                 const QString& actionClass, Accept accept)
{
    platform::Array parameters;
    for (const auto& action : actions) {
        if (!actionClass.isEmpty() && !platform::ClassRegistry::isKindOfClass(action, actionClass))
            continue;
        const platform::Value parameter = action->parameter();
        if (accept(parameter))
            parameters.append(parameter);
    }
    return parameters;
}

bool isScriptFile(const platform::Value& value)
{
    const auto script = value.as<ComVantorel_FerloOSAScript>();
    return script && !script->path().isEmpty();
}

bool isFileAlias(const platform::Value& value) { return bool(value.as<ComVantorel_PemmetFileAlias>()); }

} // namespace

platform::Array ComVantorel_FerloRule::referencedFolders() const
{
    return actionParameters(actionList(), QString(),
                            [](const platform::Value& value) { return bool(value.as<ComVantorel_FerloFolder>()); });
}

platform::Array ComVantorel_FerloRule::referencedApps() const
{
    return actionParameters(actionList(), QString(),
                            [](const platform::Value& value) { return bool(value.as<ComVantorel_FerloAppData>()); });
}

platform::Array ComVantorel_FerloRule::referencedActionAppleScripts() const
{
    return actionParameters(actionList(), QStringLiteral("ComVantorel_FerloAppleScriptAction"), isScriptFile);
}

platform::Array ComVantorel_FerloRule::referencedActionJavaScripts() const
{
    return actionParameters(actionList(), QStringLiteral("ComVantorel_FerloJavaScriptAction"), isScriptFile);
}

platform::Array ComVantorel_FerloRule::referencedActionShellScripts() const
{
    return actionParameters(actionList(), QStringLiteral("ComVantorel_FerloShellScriptAction"), isFileAlias);
}

platform::Array ComVantorel_FerloRule::referencedAutomatorWorkflows() const
{
    return actionParameters(actionList(), QStringLiteral("ComVantorel_FerloAutomatorAction"), isFileAlias);
}

platform::Array ComVantorel_FerloRule::referencedServers() const
{
    return actionParameters(actionList(), QStringLiteral("ComVantorel_FerloUploadAction"), [](const auto& value) {
        return platform::ClassRegistry::isKindOfClass(value.toObject(), QStringLiteral("ComVantorel_FerloServerData"));
    });
}

QStringList ComVantorel_FerloRule::referencedTags() const
{
    QStringList tags;
    const auto add = [&tags](const QString& tag) {
        if (!tags.contains(tag))
            tags.append(tag);
    };
    const platform::Array lists =
        conditionValues(allNodes(), QStringLiteral("tags"), [](const auto& value) { return value.isArray(); });
    for (const platform::Value& list : lists)
        for (const platform::Value& element : list.toArray())
            if (element.isString())
                add(element.toString());
    for (const ActionPtr& action : actionList())
        for (const QString& tag : action->referencedTags())
            add(tag);
    return tags;
}
