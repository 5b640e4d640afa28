#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "platform/core/Value.h"

#include <QString>

class QWidget;
namespace platform::ui {
class MotionSetting;
}

#include <functional>

// What the folder and rule lists need of the settings window around them:
// deployment to the helper, saving of settings, alerts and the rule editor.
// The pane controller provides it (ComVantorel_FerloPrefListsPane); every
// method has a harmless default so that a list can run on its own.
class ComVantorel_FerloListsPane {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using RuleHandler = std::function<void(const ComVantorel_FerloRulePtr&)>;
    using AnswerHandler = std::function<void(bool firstButton)>;

    virtual ~ComVantorel_FerloListsPane() = default;

    virtual void validateDeploymentForFolder(const FolderPtr&) {}
    virtual void removeDeploymentForFolder(const FolderPtr&) {}
    virtual void validateAllDeployments() {}
    // Saves what is pending (rules, deployments, preferences); the "all" form
    // also marks every kind pending first.
    virtual void syncSettings() {}
    virtual void syncAllSettings() {}
    // An alert with "OK" only.
    virtual void showAlert(const QString& /*title*/, const QString& /*text*/) {}
    // An alert with two buttons; `handler` learns whether the first was chosen.
    virtual void askUser(const QString& /*title*/, const QString& /*text*/, const QString& /*firstButton*/,
                         const QString& /*secondButton*/, AnswerHandler handler)
    {
        if (handler)
            handler(false);
    }
    // Opens the rule editor on a copy of `rule`; `handler` gets the finished rule.
    virtual void runRuleEditor(const FolderPtr&, const ComVantorel_FerloRulePtr&, RuleHandler) {}
    // The identifier of the rule the open rule editor started with; "" while none is open.
    virtual QString editedRuleIdentifier() const { return {}; }
    // Cancels the open rule editor without saving (it may ask first).
    virtual void cancelRuleEditor() {}
    // Switches a folder option of the folder's rule set ("PurgeDupes",
    // "PurgePartialDownloads") and redeploys the folder.
    virtual void setFolderOption(const FolderPtr& folder, const QString& key, bool on)
    {
        if (const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder)) {
            set->setOption(on, key);
            validateDeploymentForFolder(folder);
        }
    }
    // The age after which the folder's abandoned downloads go
    // ("PartialDownloadMaxAge"), and redeploys the folder.
    virtual void setPartialDownloadAge(const FolderPtr& folder, const platform::Value& age)
    {
        if (const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder)) {
            set->setOption(age, ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption);
            validateDeploymentForFolder(folder);
        }
    }
    // The rule status preview of the folder.
    virtual void showRulePreview(const FolderPtr&) {}
    // The settings window's preferences (null when absent), and writing one.
    virtual platform::Value preferenceValue(const QString& /*key*/) const { return {}; }
    virtual void setPreferenceValue(const platform::Value& /*value*/, const QString& /*key*/) {}
    // A help popover at `view` on `edge` (0 left, 1 bottom, 2 right, 3 top)
    // unless the user turned it off under `defaultsKey`.
    static constexpr int topEdge = 3;
    virtual void showHelpText(const QString& /*text*/, QWidget* /*view*/, int /*edge*/, const QString& /*defaultsKey*/) {}
    virtual void beep() {}
    // Whether the lists animate (the desktop's reduced-motion setting); none: they do.
    virtual const platform::ui::MotionSetting* motionSetting() const { return nullptr; }
};
