#pragma once

#include "model/files/Folder.h"
#include "pane/editor/preview/PreviewDelay.h"
#include "pane/editor/preview/SamplePreview.h"
#include "pane/editor/preview/SheetPreviewHost.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ComVantorel_FerloPreviewStatusReveal;
class ComVantorel_FerloRuleRowPreviewController;
class ComVantorel_FerloSamplePanel;
class ComVantorel_FerloRuleSchema;
class QLabel;
class QToolButton;

// The rule editor's preview mode: the sheet's "Preview" button, the
// whole-rule badge and message beside it, and each condition row's preview
// button (rows inside groups too) with its result and its popover.
//
// A file comes from the open panel (choose) or a drop (previewFile): for a
// smart folder only its listed items, for any other folder only items inside
// it and not the folder itself (ComVantorel_FerloSampleFileScope, resolved
// paths compared exactly); anything else is refused with "Cannot preview
// file.". Evaluation runs off the main thread (ComVantorel_FerloSamplePreview);
// the message ("Rule matches", "Rule does not match", "Error evaluating
// conditions") is announced to assistive technology when it changes, and is
// greyed out while an edit waits for its evaluation. Badge and message fade
// and slide in and out beside the button (ComVantorel_FerloPreviewStatusReveal).
// When an edit finds the whole-rule result without an error while a row's
// result has one, the first such row's error becomes the rule's: the badge
// shows the error and the message's tool tip its text.
//
// While preview mode is on every condition row that tests the sample shows
// its button: its latest result, disabled while an edit waits for the next
// one. An incomplete row (no value yet) shows an info button that stays
// enabled: its popover lists the sample's value of the row's attribute,
// without result headers. The open panel asks for the sample and starts at
// the item previewed last in this sheet, else in the folder; its OK closes it
// and the preview starts panelDelayMs later, once the panel is out of sight.
// A pressed row button shows its image lightened.
class ComVantorel_FerloSheetPreview : public QObject {
    Q_OBJECT

public:
    // Whether the folder admits `path` as a sample, given the smart folder's contents.
    using Admits = std::function<bool(const ComVantorel_FerloFolder& folder, const QStringList& smartFolderContents,
                                      const QString& path)>;

    static constexpr int panelDelayMs = 500;

    ComVantorel_FerloSheetPreview(ComVantorel_FerloSheetPreviewHost& host, const ComVantorel_FerloRuleSchema& schema,
                                  Admits admits, QObject* parent = nullptr);
    ~ComVantorel_FerloSheetPreview() override;

    // The button, badge and message, for the sheet to place.
    QWidget* statusBar() const { return bar_; }
    QToolButton* previewButton() const { return button_; }
    QLabel* badge() const { return badge_; }
    QLabel* message() const { return message_; }
    ComVantorel_FerloSamplePreview& evaluator() { return *preview_; }
    ComVantorel_FerloPreviewStatusReveal& reveal() { return *reveal_; }
    // Tests end the wait after the panel's OK themselves; null goes back to the timer.
    void setPanelDelay(std::unique_ptr<ComVantorel_FerloPreviewDelay> delay);
    // The error text of the whole-rule result shown; none without one.
    const std::optional<QString>& ruleError() const { return ruleError_; }

    // The sheet opened on a rule of `folder`.
    void setFolder(const ComVantorel_FerloFolder::Ptr& folder);
    // Previews `path` when the folder admits it; else alerts and answers false.
    bool previewFile(const QString& path);
    // The preview button: ends preview mode, or asks for a file.
    void togglePreview();
    void stop();
    void ruleWasEdited();
    // The popover of the row whose preview button is `button`; null before its first click.
    ComVantorel_FerloRuleRowPreviewController* popoverOf(QToolButton* button) const;

private:
    using Row = ComVantorel_FerloSheetPreviewHost::ConditionRow;
    using RecordPtr = std::shared_ptr<ComVantorel_FerloRuleMatchRecord>;

    void choose();
    void showResult(const ComVantorel_FerloSamplePreview::Result& result);
    void showRuleStatus(ComVantorel_FerloSamplePreview::Status status, const std::optional<QString>& error);
    // The first row's error becomes the rule's when the rule's result has none.
    void adoptRowError(const QList<Row>& rows);
    void setRowIcon(QToolButton* button, const QIcon& icon);
    void showRowResult(QToolButton* button, const RecordPtr& record);
    void showRowPreview(QToolButton* button);
    // Every row's button, record and popover as preview mode, the pending
    // edit and the row's validity have them now; `rows` are the sheet's
    // condition rows as they are now.
    void updatePreviewStatus();
    void updatePreviewStatus(const QList<Row>& rows);
    void updateRowStatus(const Row& row, bool previewing, bool editing);
    // Forgets the records and popovers of rows no longer in `rows`.
    void forgetGoneRows(const QList<Row>& rows);
    // The record an incomplete row shows: the sample with the row's field.
    RecordPtr sampleRecord(const platform::Value& field) const;
    QStringList smartFolderContents();

    ComVantorel_FerloSheetPreviewHost& host_;
    const ComVantorel_FerloRuleSchema& schema_;
    Admits admits_;
    std::unique_ptr<ComVantorel_FerloSamplePreview> preview_;
    QPointer<QWidget> bar_;
    QToolButton* button_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* message_ = nullptr;
    ComVantorel_FerloPreviewStatusReveal* reveal_ = nullptr;
    std::unique_ptr<ComVantorel_FerloPreviewDelay> panelDelay_;
    ComVantorel_FerloSamplePreview::Status ruleStatus_ = ComVantorel_FerloSamplePreview::Status::none;
    std::optional<QString> ruleError_;
    std::weak_ptr<ComVantorel_FerloFolder> folder_;
    std::optional<QStringList> smartContents_;
    QHash<QToolButton*, RecordPtr> rowRecords_;
    // Each row button's image when not pressed.
    QHash<QToolButton*, QIcon> rowIcons_;
    QHash<QToolButton*, ComVantorel_FerloRuleRowPreviewController*> popovers_;
    QSet<QToolButton*> invalidRows_;
    // The sample's file data of the latest evaluation; null before one.
    std::shared_ptr<ComVantorel_FerloFileData> sampleFile_;
    // The item previewed last in this sheet; the panel starts there.
    QString lastSample_;
    // The open panel, a child of the sheet's window that asks this object
    // what it may offer: it goes with it.
    QPointer<ComVantorel_FerloSamplePanel> panel_;
};
