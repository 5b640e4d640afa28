#pragma once

#include "platform/core/Value.h"

#include <QWidget>

class QCheckBox;

// The option of opening or revealing a file, shown in the row's options
// popover: whether the application comes to the front ("bringFront", 0 or
// 1). The panel writes the dictionary it is given in place, on a change.
class ComVantorel_FerloOpenFileOptionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloOpenFileOptionsPanel(platform::Dictionary options, QWidget* parent = nullptr);

    QCheckBox* bringFrontBox() const { return bringFrontBox_; }

signals:
    void changed();

private:
    platform::Dictionary options_;
    QCheckBox* bringFrontBox_ = nullptr;
};
