#pragma once

#include "pane/preview/FileInfoLoader.h"
#include "pane/preview/FileInfoPanel.h"
#include "platform/ui/Popover.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class ComVantorel_FerloFileData;
class ComVantorel_FerloRuleMatchRecord;
class ComVantorel_FerloFileInfoTableModel;

// The file info panel: every attribute of one file as rules see it, with
// the attributes the chosen rule tested tinted matched or failed. It opens
// as a popover on the preview's row and can be kept open as a tool window.
// The rows load on a thread of their own (ComVantorel_FerloFileInfoLoader);
// choosing another rule starts a new load whose rows alone are shown, and
// closing the panel stops the load and any size it is measuring.
class ComVantorel_FerloFileInfoController : public QObject {
    Q_OBJECT

public:
    using RecordPtr = std::shared_ptr<ComVantorel_FerloRuleMatchRecord>;
    // How a rule's evaluation went, as the rule chooser marks it.
    enum class RuleStatus { Matched, NotMatched, Error, NotEvaluated };

    explicit ComVantorel_FerloFileInfoController(QObject* parent = nullptr,
                                                 ComVantorel_FerloFileInfoLoader::Source source
                                                 = ComVantorel_FerloFileInfoLoader::defaultSource());
    ~ComVantorel_FerloFileInfoController() override;

    // Shows `file` with one rule's record per entry of `ruleMatches`, the
    // first matching rule chosen (else the first active one), on `anchor`.
    void showFileInfo(const std::shared_ptr<ComVantorel_FerloFileData>& file, const QList<RecordPtr>& ruleMatches,
                      QWidget* anchor);
    // The same for the file at `path` and one rule's record.
    void showFileInfo(const QString& path, const RecordPtr& rule, QWidget* anchor);
    // Closes the popover or the tool window, stopping the load.
    void close();
    // Moves the panel into a tool window that stays open.
    void detach();

    static RuleStatus ruleStatus(const ComVantorel_FerloRuleMatchRecord& record);
    static QString ruleStatusText(RuleStatus status);

    bool isOpen() const;
    bool isDetached() const { return !toolWindow_.isNull(); }
    bool isLoading() const { return loading_; }
    RecordPtr currentMatchRecord() const;
    // The file data on display, with the record it was shown with.
    const std::shared_ptr<ComVantorel_FerloFileData>& file() const { return file_; }
    ComVantorel_FerloFileInfoTableModel* model() const { return model_; }
    ComVantorel_FerloFileInfoPanel* panel() const { return panel_; }
    platform::ui::Popover* popover() const { return popover_; }
    QWidget* toolWindow() const { return toolWindow_; }

signals:
    // The current load handed over its last rows.
    void loadFinished();

private:
    void ensurePanel(QWidget* anchor);
    void fillRulePopUp();
    void startLoading();
    void stopLoading();
    void loadDone(quint64 generation);

    ComVantorel_FerloFileInfoLoader loader_;
    ComVantorel_FerloFileInfoTableModel* model_;
    QPointer<ComVantorel_FerloFileInfoPanel> panel_;
    QPointer<platform::ui::Popover> popover_;
    QPointer<QWidget> toolWindow_;
    std::shared_ptr<ComVantorel_FerloFileData> file_;
    QList<RecordPtr> ruleMatches_;
    quint64 generation_ = 0;
    bool loading_ = false;
};
