#pragma once

#include "pane/common/pickers/OpenPanel.h"
#include "pane/common/pickers/PopUpController.h"

#include <QPointer>
#include <QWidget>

// Picks an application (a ComVantorel_FerloAppData): the quick list, shown
// first, holds "Default Application"; the object list the applications used
// in any rule (the row's own copy). "Other…" offers the desktop entries
// (".desktop" files) of the system's applications folder. Applications that
// are gone stay listed, disabled.
//
// The action row sets the default application as quick list and its name as
// defaultItemTitle(), so that a null value selects it.
class ComVantorel_FerloAppPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloAppPopUpController(QObject* parent = nullptr);

    void setPanelParent(QWidget* parent) { panelParent_ = parent; }
    void setPanelRunner(ComVantorel_FerloOpenPanel::Runner runner) { runPanel_ = std::move(runner); }
    // Where "Other…" starts.
    static QString applicationsDirectory();

protected:
    bool isObjectValid(const Value& object) const override;
    void chooseNew() override;

private:
    QPointer<QWidget> panelParent_;
    ComVantorel_FerloOpenPanel::Runner runPanel_;
};
