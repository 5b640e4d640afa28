#pragma once

#include <QMenu>
#include <QObject>

class QToolButton;

namespace platform::ui {

// A menu whose items show their tool tips on hover. Qt's menus keep their
// items' tool tips to themselves unless told otherwise, so every menu whose
// items carry help (a token's help text, a form's "Minimum 2 digits.", why a
// folder is run periodically) is one of these.
class ToolTipMenu : public QMenu {
    Q_OBJECT

public:
    explicit ToolTipMenu(QWidget* parent = nullptr);
    explicit ToolTipMenu(const QString& title, QWidget* parent = nullptr);

    // A tool button that keeps plain actions makes its menu itself each
    // time it is pulled down; from now on that menu shows its items' tool
    // tips too. Once per button.
    static void showToolTipsOfMenusMadeBy(QToolButton& button);
};

} // namespace platform::ui
