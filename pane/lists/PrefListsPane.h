#pragma once

#include "pane/lists/ListsPane.h"

#include <memory>

class ComVantorel_FerloPref;
class ComVantorel_FerloRuleController;
class ComVantorel_FerloRulePreviewController;
class QWidget;

// The lists' view of the pane controller: deployments and batched saving go
// to ComVantorel_FerloPref, alerts are sheets of the pane's window made by
// the alert helper, and rules are edited in the pane's rule editor.
class ComVantorel_FerloPrefListsPane final : public ComVantorel_FerloListsPane {
public:
    explicit ComVantorel_FerloPrefListsPane(ComVantorel_FerloPref& pref);
    ~ComVantorel_FerloPrefListsPane() override;

    void validateDeploymentForFolder(const FolderPtr& folder) override;
    void removeDeploymentForFolder(const FolderPtr& folder) override;
    void validateAllDeployments() override;
    void syncSettings() override;
    void syncAllSettings() override;
    void showAlert(const QString& title, const QString& text) override;
    void askUser(const QString& title, const QString& text, const QString& firstButton, const QString& secondButton,
                 AnswerHandler handler) override;
    void runRuleEditor(const FolderPtr& folder, const ComVantorel_FerloRulePtr& rule, RuleHandler handler) override;
    QString editedRuleIdentifier() const override;
    void cancelRuleEditor() override;
    void setFolderOption(const FolderPtr& folder, const QString& key, bool on) override;
    void setPartialDownloadAge(const FolderPtr& folder, const platform::Value& age) override;
    void beep() override;
    platform::Value preferenceValue(const QString& key) const override;
    void setPreferenceValue(const platform::Value& value, const QString& key) override;
    void showHelpText(const QString& text, QWidget* view, int edge, const QString& defaultsKey) override;
    const platform::ui::MotionSetting* motionSetting() const override;

    // Made on first use.
    ComVantorel_FerloRuleController& ruleController();
    // As a sheet of the pane's window.
    void showRulePreview(const FolderPtr& folder) override;

private:
    QWidget* window() const;

    ComVantorel_FerloPref& pref_;
    std::unique_ptr<ComVantorel_FerloRuleController> ruleController_;
    std::unique_ptr<ComVantorel_FerloRulePreviewController> previewController_;
};
