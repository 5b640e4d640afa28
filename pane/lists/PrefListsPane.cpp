/*
 * Connects the rule and folder lists to the preference pane held in pref_. Most calls pass
 * straight through to it, while questions, the rule editor and the rule preview open on the window
 * that holds its tab view. The rule editor is built at the first request and kept, with callbacks
 * that lead back to the pane; a preview is built anew for each request. Changes to a folder's
 * options go to the pane if that folder is the one shown, and otherwise to the base class.
 */
#include "pane/lists/PrefListsPane.h"

#include "pane/shell/AlertHelper.h"
#include "pemmet/Measurement.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/Pref.h"
#include "pane/editor/RuleController.h"
#include "pane/shell/RulePreviewController.h"

#include <QApplication>
#include <QTabWidget>

// Only a reference is kept, so pref must outlive this object.
ComVantorel_FerloPrefListsPane::ComVantorel_FerloPrefListsPane(ComVantorel_FerloPref& pref) : pref_(pref) {}

// Defined here because the header only forward-declares the two controllers, and unique_ptr needs
// their complete types to delete them.
ComVantorel_FerloPrefListsPane::~ComVantorel_FerloPrefListsPane() = default;

void ComVantorel_FerloPrefListsPane::validateDeploymentForFolder(const FolderPtr& folder)
{
    pref_.validateDeploymentForFolder(folder);
}

void ComVantorel_FerloPrefListsPane::removeDeploymentForFolder(const FolderPtr& folder)
{
    pref_.removeDeploymentForFolder(folder);
}

void ComVantorel_FerloPrefListsPane::validateAllDeployments()
{
    pref_.validateAllDeployments();
}

void ComVantorel_FerloPrefListsPane::syncSettings()
{
    pref_.syncSettings();
}

void ComVantorel_FerloPrefListsPane::syncAllSettings()
{
    pref_.syncAllSettings();
}

QWidget* ComVantorel_FerloPrefListsPane::window() const
{
    // Null while there is no tab view; the question, the editor and the preview then receive a
    // null window.
    return pref_.tabView() ? pref_.tabView()->window() : nullptr;
}

void ComVantorel_FerloPrefListsPane::showAlert(const QString& title, const QString& text)
{
    pref_.showAlertOnMainWindow(title, text);
}

void ComVantorel_FerloPrefListsPane::askUser(const QString& title, const QString& text, const QString& firstButton,
                                             const QString& secondButton, AnswerHandler handler)
{
    // Emitted before the alert is started, so listeners have the title and text before an answer
    // can arrive.
    emit pref_.alertShown(title, text);
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        title, firstButton, secondButton, QString(), window(), text, [handler = std::move(handler)](int result) {
            // The handler may be empty. It hears true for the first button and false for every
            // other result: with "Remove" first and "Cancel" second, Cancel arrives as false.
            if (handler)
                handler(result == ComVantorel_FerloAlertHelper::firstButtonReturn);
        });
}

ComVantorel_FerloRuleController& ComVantorel_FerloPrefListsPane::ruleController()
{
    // The set-up runs once; later calls answer the same controller with its callbacks already in
    // place.
    if (!ruleController_) {
        ruleController_ = std::make_unique<ComVantorel_FerloRuleController>();
        ruleController_->setMotionSetting(pref_.motionSetting());
        // The server panel is the helper's: the editor starts it as this window does.
        ruleController_->pickers().launchHelper = [&helper = pref_.helperConnection()](
                                                      QObject* context, std::function<void(bool)> done) {
            helper.launch(context, std::move(done));
        };
        // The callback holds this pane's address, which stays good because the pane owns the
        // controller.
        ruleController_->setHelpTextShower([this](const QString& text, QWidget* view, int edge, const QString& key) {
            showHelpText(text, view, edge, key);
        });
    }
    return *ruleController_;
}

void ComVantorel_FerloPrefListsPane::runRuleEditor(const FolderPtr& folder, const ComVantorel_FerloRulePtr& rule,
                                                   RuleHandler handler)
{
    ruleController().runForWindow(window(), folder, rule, std::move(handler));
}

QString ComVantorel_FerloPrefListsPane::editedRuleIdentifier() const
{
    // Looks at the member and not at ruleController(), so that merely asking does not build an
    // editor. Without one the answer is an empty string.
    return ruleController_ ? ruleController_->originalRuleIdentifier() : QString();
}

void ComVantorel_FerloPrefListsPane::cancelRuleEditor()
{
    if (ruleController_)
        ruleController_->cancelRuleSheet();
}

void ComVantorel_FerloPrefListsPane::showRulePreview(const FolderPtr& folder)
{
    // The new controller replaces the one from the preview before, which is destroyed here.
    previewController_ = std::make_unique<ComVantorel_FerloRulePreviewController>();
    previewController_->showPreviewForFolder(folder, window(), [] {});
}

void ComVantorel_FerloPrefListsPane::setFolderOption(const FolderPtr& folder, const QString& key, bool on)
{
    // The pane's own operations act on the folder it shows.
    if (folder != pref_.folderList().currentFolder())
        return ComVantorel_FerloListsPane::setFolderOption(folder, key, on);
    // For the shown folder just these two keys have an effect.
    if (key == ComVantorel_FerloRuleSet::purgeDupesOption)
        pref_.enableDupePurging(on);
    else if (key == ComVantorel_FerloRuleSet::purgePartialDownloadsOption)
        pref_.enablePartialDownloadPurging(on);
}

void ComVantorel_FerloPrefListsPane::beep()
{
    QApplication::beep();
}

platform::Value ComVantorel_FerloPrefListsPane::preferenceValue(const QString& key) const
{
    return pref_.preferenceValueForKey(key);
}

void ComVantorel_FerloPrefListsPane::setPreferenceValue(const platform::Value& value, const QString& key)
{
    pref_.setPreferenceValue(value, key);
}

void ComVantorel_FerloPrefListsPane::showHelpText(const QString& text, QWidget* view, int edge,
                                                 const QString& defaultsKey)
{
    pref_.showHelpText(text, view, edge, defaultsKey);
}

void ComVantorel_FerloPrefListsPane::setPartialDownloadAge(const FolderPtr& folder, const platform::Value& age)
{
    const auto measurement = age.as<ComVantorel_PemmetMeasurement>();
    // The pane's own update needs a measurement and the shown folder; if either is lacking, the
    // base class handles the value as it came.
    if (folder != pref_.folderList().currentFolder() || !measurement)
        return ComVantorel_FerloListsPane::setPartialDownloadAge(folder, age);
    pref_.updatePartialDownloadAge(measurement);
    // Comes after the update so that the check is made with the new age in place.
    pref_.validateDeploymentForFolder(folder);
}

const platform::ui::MotionSetting* ComVantorel_FerloPrefListsPane::motionSetting() const
{
    return pref_.motionSetting();
}
