/*
 * Adapts the pane controller to the module interface the host drives: each override hands the
 * call, and its result if there is one, straight to the controller.
 */
#pragma once

#include "pane/shell/PaneModule.h"
#include "pane/shell/Pref.h"

#include <memory>

// The pane controller as the host drives it.
class ComVantorel_FerloPrefModule final : public ComVantorel_FerloPaneModule {
public:
    ComVantorel_FerloPrefModule();

    // Valid only while the module lives, which owns the controller.
    ComVantorel_FerloPref& pref() { return *pref_; }

    QWidget* mainView() override { return pref_->mainView(); }
    void mainViewDidLoad() override { pref_->mainViewDidLoad(); }
    void willSelect() override { pref_->willSelect(); }
    void didSelect() override { pref_->didSelect(); }
    void willUnselect() override { pref_->willUnselect(); }
    void didUnselect() override { pref_->didUnselect(); }
    void appWillTerminate() override { pref_->appWillTerminate(); }
    bool openFile(const QString& path) override { return pref_->openFile(path); }

private:
    // Set in the constructor and not replaced here, so the overrides use it unchecked.
    std::unique_ptr<ComVantorel_FerloPref> pref_;
};
