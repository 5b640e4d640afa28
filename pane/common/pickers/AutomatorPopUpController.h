#pragma once

#include "pane/common/pickers/PopUpController.h"

// Shows the workflow of an Automator action (a ComVantorel_PemmetFileAlias).
// This system runs no workflows: the stored value shows, titled by its file
// name, with its path as tool tip (disabled when the file is gone), so that
// the rule keeps it; no lists are gathered and "Other…" keeps the value.
class ComVantorel_FerloAutomatorPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    explicit ComVantorel_FerloAutomatorPopUpController(QObject* parent = nullptr);

protected:
    QString toolTipForObject(const Value& object) const override;
    bool isObjectValid(const Value& object) const override;
    void chooseNew() override { resetObjectValue(); }
};
