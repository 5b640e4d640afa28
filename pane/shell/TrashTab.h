#pragma once

#include "pane/common/fields/UnitField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

class ComVantorel_FerloPref;

// The "Trash" tab: age and size limits of the Trash, secure deletion,
// oversized items and the app sweep. Each control writes its key through the
// pane controller (which re-validates the Trash's deployment where the value
// enters it); refresh() shows the stored values (updateTrashUI).
//
// The sweep of other users' support files cannot find anything here: the
// uninstall log that would name their applications is kept per user. Its box
// is shown off and disabled with that reason; the stored choice
// ("UninstallLogEnabled") is left as it is.
class ComVantorel_FerloTrashTab : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTrashTab(ComVantorel_FerloPref& pref, QWidget* parent = nullptr);
    void refresh();

    QCheckBox* ageCheckbox() const { return ageCheckbox_; }
    ComVantorel_FerloUnitField* ageField() const { return ageField_; }
    QCheckBox* sizeCheckbox() const { return sizeCheckbox_; }
    ComVantorel_FerloUnitField* sizeField() const { return sizeField_; }
    QButtonGroup* secureDeleteGroup() const { return secureDelete_; }
    QButtonGroup* oversizeGroup() const { return oversize_; }
    QLabel* oversizeExplanation() const { return oversizeExplanation_; }
    QCheckBox* appSweepCheckbox() const { return appSweep_; }
    QCheckBox* multiuserCheckbox() const { return multiuser_; }
    QLabel* multiuserExplanation() const { return multiuserExplanation_; }
    static QString multiuserUnavailableText()
    {
        return tr("Not available: the uninstall log is kept for each user, so applications that other users "
                  "remove are not seen.");
    }

private:
    ComVantorel_FerloPref& pref_;
    QCheckBox* ageCheckbox_ = nullptr;
    ComVantorel_FerloUnitField* ageField_ = nullptr;
    QCheckBox* sizeCheckbox_ = nullptr;
    ComVantorel_FerloUnitField* sizeField_ = nullptr;
    QButtonGroup* secureDelete_ = nullptr;
    QList<QRadioButton*> secureDeleteButtons_;
    QButtonGroup* oversize_ = nullptr;
    QList<QRadioButton*> oversizeButtons_;
    QLabel* oversizeExplanation_ = nullptr;
    QCheckBox* appSweep_ = nullptr;
    QCheckBox* multiuser_ = nullptr;
    QLabel* multiuserExplanation_ = nullptr;
};
