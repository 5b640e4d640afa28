#pragma once

#include "pane/shell/PaneModule.h"
#include "pane/shell/Pref.h"

#include <functional>
#include <memory>

// The pane controller as the host drives it. The folder-list library hooks
// the handling of opened rules files in through setFileHandler.
class ComVantorel_FerloPrefModule final : public ComVantorel_FerloPaneModule {
public:
    using FileHandler = std::function<bool(ComVantorel_FerloPref&, const QString&)>;

    ComVantorel_FerloPrefModule();

    ComVantorel_FerloPref& pref() { return *pref_; }
    // The handler of opened "ferlorules" files (the rule import).
    static void setFileHandler(FileHandler handler);

    QWidget* mainView() override { return pref_->mainView(); }
    void mainViewDidLoad() override { pref_->mainViewDidLoad(); }
    void willSelect() override { pref_->willSelect(); }
    void didSelect() override { pref_->didSelect(); }
    void willUnselect() override { pref_->willUnselect(); }
    void didUnselect() override { pref_->didUnselect(); }
    void appWillTerminate() override { pref_->appWillTerminate(); }
    bool openFile(const QString& path) override;

private:
    std::unique_ptr<ComVantorel_FerloPref> pref_;
};
