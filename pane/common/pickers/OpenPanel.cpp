/*
 * Runs a file dialog for one request and returns the chosen path with the chosen scope. The dialog
 * is set up first, its filter and the optional scope buttons are added next, and it then blocks in
 * exec() until the user answers.
 */
#include "pane/common/pickers/OpenPanel.h"

#include "pane/common/pickers/OpenPanelFilter.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The scope choice and its explanation, under the panel's list.
QButtonGroup* addScopeChoice(QFileDialog& dialog, const ComVantorel_FerloOpenPanel::Request& request)
{
    // Qt's own dialog lays itself out in a grid; without one, or without titles, no choice is
    // added and the answer's scope is 0.
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    if (!layout || request.scopeTitles.isEmpty())
        return nullptr;
    auto* box = new QWidget(&dialog);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int scope = 0; scope < request.scopeTitles.count(); ++scope) {
        auto* button = new QRadioButton(request.scopeTitles.at(scope), box);
        // The id is the title's index, so checkedId() can be returned as the scope.
        group->addButton(button, scope);
        column->addWidget(button);
    }
    auto* explanation = new QLabel(box);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    // The request is captured by value, so the texts belong to the connection.
    QObject::connect(group, &QButtonGroup::idToggled, explanation, [explanation, request](int scope, bool on) {
        // Switching scope toggles two buttons; the one going off is ignored. A scope without an
        // explanation shows an empty text.
        if (on)
            explanation->setText(request.scopeExplanations.value(scope));
    });
    // Checked after the connection is made, so that the first explanation appears at once.
    group->button(0)->setChecked(true);
    layout->addWidget(box, layout->rowCount(), 0, 1, layout->columnCount());
    return group;
}

} // namespace

std::optional<ComVantorel_FerloOpenPanel::Answer> ComVantorel_FerloOpenPanel::run(QWidget* parent,
                                                                                  const Request& request)
{
    QFileDialog dialog(parent ? parent->window() : nullptr, request.title, request.startDirectory);
    // A native dialog would ignore the proxy model and has no layout to extend.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A chosen link is returned under its own path, not its target's.
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setFileMode(request.chooseDirectories ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, request.chooseDirectories);
    dialog.setProxyModel(new ComVantorel_FerloOpenPanelFilter(request.chooseDirectories, request.suffixes, &dialog,
                                                            request.executablesOnly));
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // A message takes the place of the title given above.
    if (!request.message.isEmpty())
        dialog.setWindowTitle(request.message);
    dialog.setWindowModality(Qt::WindowModal);
    QButtonGroup* scopes = addScopeChoice(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The buttons belong to the dialog, so the scope is read before it goes out of scope.
    return Answer{dialog.selectedFiles().constFirst(), scopes ? scopes->checkedId() : 0};
}
