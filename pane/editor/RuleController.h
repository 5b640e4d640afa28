#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "pane/common/rowbase/RuleRowOwner.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/preview/SheetPreviewHost.h"
#include "platform/ui/AlertService.h"
#include "platform/ui/MotionSetting.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ComVantorel_FerloCriteriaValueState;
class ComVantorel_FerloCustomTokenHost;
class ComVantorel_FerloCustomTokenNotifier;
class ComVantorel_FerloRuleNoteEditor;
class ComVantorel_FerloSheetCustomTokens;
class ComVantorel_FerloSheetPickerLists;
class ComVantorel_FerloSheetPreview;
class ComVantorel_FerloSheetQuestions;
class ComVantorel_FerloRuleRowController;
class QDialog;
namespace platform::ui {
class TiledView;
}

// The rule editor sheet. The pane keeps one for its life and opens it on a
// rule of a watched folder; the sheet edits a working copy (the pane's rule
// is never changed) and hands that copy to the handler only when the user
// presses OK and every row is valid. Cancel writes the rows into the
// working copy and compares it with a baseline taken right after the rows
// were made (a new rule's default row thus counts as unchanged); only a
// change makes it ask "Discard Changes" / "Continue Editing". A cancel the
// pane forces (its rules were replaced from a synced file, and the user
// already chose to drop the edit) ends the sheet without asking.
//
// Rows: conditions nest in groups up to three levels; actions show as
// editable rows, or as preserved rows for what this version cannot show
// and give back unchanged. After any action row changed every action row
// hears what the others rule out. Moves obey the custom-token order and keep groups that
// test sub-files out of each other (ComVantorel_FerloRowMoveCheck); a
// refused drag is explained in an alert after the drag. A row whose custom tokens are used elsewhere (by actions
// or conditions) is deleted only after the user agreed, and the deleted
// tokens are announced on the sheet's notifier (customTokenNotifier).
//
// Preview mode (ComVantorel_FerloSheetPreview): a file of the folder, chosen
// or dropped on the sheet, is evaluated against the rule as the rows show
// it, again 1.0 s after the last edit; it ends with the sheet.
//
// Alerts go through an alert service (message boxes unless one is set).
// Nothing here throws; the rows' work runs on the main thread, the
// preview's evaluations off it.
//
// Private helpers take the jobs beside the sheet's life: the questions and
// alerts (ComVantorel_FerloSheetQuestions), the lists the pop-ups offer for
// one opening (ComVantorel_FerloSheetPickerLists), the walks and
// rearrangements of the rows (ComVantorel_FerloSheetRows) and the custom
// tokens (ComVantorel_FerloSheetCustomTokens).
class ComVantorel_FerloRuleController final : public QObject,
                                       public ComVantorel_FerloRuleRowOwner,
                                       public ComVantorel_FerloSheetPreviewHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloRuleController)

public:
    using Handler = std::function<void(const ComVantorel_FerloRulePtr&)>;

    explicit ComVantorel_FerloRuleController(QObject* parent = nullptr);
    ~ComVantorel_FerloRuleController() override;

    // Tests answer alerts from a script; null goes back to message boxes.
    void setAlertService(platform::ui::AlertService* alerts);
    // The vocabulary the rows use (the shipped one unless set); it must
    // outlive the controller.
    void setSchema(const ComVantorel_FerloRuleSchema& schema) { schema_ = &schema; }
    void setMotionSetting(const platform::ui::MotionSetting* setting);
    // The recent folders and servers every row's pop-ups share, and how
    // their panels run and reach the helper (tests put fakes in).
    ComVantorel_FerloPickerContext& pickers() { return pickers_; }
    // How the pane shows a help popover the user can suppress (the text,
    // the control it points at, its edge, the "Suppress…Help" key); none
    // shows nothing.
    using HelpTextShower = std::function<void(const QString& text, QWidget* view, int edge, const QString& defaultsKey)>;
    void setHelpTextShower(HelpTextShower shower) { helpText_ = std::move(shower); }
    // The help popovers of the sheet, with their keys.
    static inline const QString noteHelpKey = QStringLiteral("SuppressRuleNoteButtonHelp");
    static inline const QString previewHelpKey = QStringLiteral("SuppressRuleRowPreviewButtonHelp");
    // What the only row's minus does (the system beep unless set).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // Opens the sheet on `window` for a copy of `rule`; `handler` gets the
    // edited copy on OK (nothing on cancel). Ignored while a sheet is open;
    // a rule kept as stored (it holds what this version cannot read) is not
    // opened but explained in an alert.
    void runForWindow(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder,
                      const ComVantorel_FerloRulePtr& rule, Handler handler);
    // The pane's cancel: ends the sheet without asking anything.
    void cancelRuleSheet();
    // The user's cancel (Cancel, Escape): asks first when the rule changed.
    void askToCancelRuleSheet();
    // OK: checks the rows (the condition alert, then the action alert) and
    // ends the sheet with the working copy when all are valid.
    void confirmRuleSheet();

    QDialog* sheet() const;
    ComVantorel_FerloRuleSheet* ruleSheet() const { return sheet_; }
    // Identifier of the rule the open sheet started with; empty while none is open.
    QString originalRuleIdentifier() const { return originalRuleIdentifier_; }
    ComVantorel_FerloFolder::Ptr currentFolder() const { return folder_.lock(); }
    // The working copy; null while no sheet is open.
    const ComVantorel_FerloRulePtr& rule() const { return rule_; }
    ComVantorel_FerloRuleNoteEditor* noteEditor() const { return noteEditor_.get(); }
    // Writes the rows into `target` (a deep copy of them unless it is the working copy).
    void updateRuleFromUI(ComVantorel_FerloRule& target) const;
    // Opens the note popover.
    void showNote();

    // Rows, for the rows and for tests.
    ComVantorel_FerloRuleRowController* addCondition(ComVantorel_FerloRuleRowController& after, bool group);
    void addRowAfter(ComVantorel_FerloRuleRowController& row, bool group) override;
    void removeRow(ComVantorel_FerloRuleRowController& row) override;
    void rowWasEdited(ComVantorel_FerloRuleRowController& row) override;
    void askBeforeDroppingTokens(ComVantorel_FerloRuleRowController& row, const TokenLossTexts& texts,
                                 std::function<void()> proceed) override;
    QWidget* sheetWindow() const override;
    platform::ui::AlertService* alertService() const override;
    const ComVantorel_FerloRuleSchema& schema() const override;
    ComVantorel_FerloPickerContext pickerContext() const override;
    const platform::ui::MotionSetting* motionSetting() const override { return motion_; }

    // The open sheet's custom-token notices; null while none is open.
    ComVantorel_FerloCustomTokenNotifier* customTokenNotifier() const;
    // The rows whose custom tokens count, in the order the rule runs them
    // (conditions, then actions); removed rows left out.
    QList<ComVantorel_FerloRuleRowController*> tokenRows() const;
    // The custom-token answers for the condition row holding `state`; null
    // when no row of the open sheet holds it.
    ComVantorel_FerloCustomTokenHost* customTokenHost(const ComVantorel_FerloCriteriaValueState& state);

    // The open sheet's preview; null while none is open.
    ComVantorel_FerloSheetPreview* preview() const { return preview_.get(); }
    QWidget* previewWindow() const override { return sheetWindow(); }
    ComVantorel_FerloRulePtr previewRuleCopy() override;
    QList<ConditionRow> previewConditionRows() const override;
    QList<platform::PredicatePtr> previewConditionCopies() override;
    platform::ui::AlertService& previewAlerts() const override { return alerts(); }
    bool previewIsInDrag() const override;
    void previewStarted() override;

private:
    void buildSheet(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder);
    void buildScriptTokens();
    void buildPreview(const ComVantorel_FerloFolder::Ptr& folder);
    void loadRows();
    void endSheet(int code);
    bool isChanged() const;
    // What OK says of rows that use custom tokens nothing above them
    // captures any more, naming each row and token; empty when none does.
    QString undefinedTokensProblem() const;
    // A question on the sheet, answered only while this opening lasts.
    void ask(const QString& title, const QString& text, const QStringList& buttons, std::function<void(int)> answer);
    void removeCheckedRow(ComVantorel_FerloRuleRowController& row);
    // The note's help popover, for a rule opened with a note.
    void showNoteHelp();
    // Of the `orphans` an agreed question named, those that went: all of
    // them once `row` is gone, else those its pattern no longer captures.
    QList<platform::ObjectPtr> droppedTokens(const QPointer<ComVantorel_FerloRuleRowController>& row,
                                             const QList<platform::ObjectPtr>& orphans) const;
    void reclaimCriteria();
    void refreshGroupSummaries();
    // An editable row for `action` (null: a new one of the default kind),
    // or a preserved one for what an editable row cannot give back unchanged.
    ComVantorel_FerloRuleRowController* makeActionRow(const ComVantorel_FerloRule::ActionPtr& action);
    void updateActions();
    platform::ui::AlertService& alerts() const;

    QPointer<ComVantorel_FerloRuleSheet> sheet_;
    std::unique_ptr<ComVantorel_FerloRuleNoteEditor> noteEditor_;
    std::unique_ptr<ComVantorel_FerloSheetPreview> preview_;
    ComVantorel_FerloSheetQuestions* questions_; // a child
    std::unique_ptr<ComVantorel_FerloSheetPickerLists> lists_;
    ComVantorel_FerloRulePtr original_;
    ComVantorel_FerloRulePtr rule_;
    ComVantorel_FerloRulePtr baseline_;
    std::weak_ptr<ComVantorel_FerloFolder> folder_;
    QString originalRuleIdentifier_;
    Handler handler_;
    const ComVantorel_FerloRuleSchema* schema_ = nullptr;
    QPointer<const platform::ui::MotionSetting> motion_;
    std::function<void()> beep_;
    HelpTextShower helpText_;
    std::shared_ptr<ComVantorel_FerloSpotlightKindPicker::Cache> pickerCache_;
    ComVantorel_FerloPickerContext pickers_;
    // The sheet's custom tokens and their notifier.
    ComVantorel_FerloSheetCustomTokens* tokens_ = nullptr;
};
