#include "pane/shell/RulePreviewController.h"

#include "model/rules/RuleSet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

ComVantorel_FerloRulePreviewController::ComVantorel_FerloRulePreviewController(QObject* parent) : QObject(parent)
{
}

void ComVantorel_FerloRulePreviewController::showPreviewForFolder(const ComVantorel_FerloFolder::Ptr& folder,
                                                                  QWidget* window, std::function<void()> handler)
{
    auto* sheet = new QDialog(window);
    sheet->setObjectName(QStringLiteral("FerloRulePreview"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(folder ? tr("Rules of \"%1\"").arg(folder->displayName()) : tr("Rules"));
    auto* layout = new QVBoxLayout(sheet);
    auto* list = new QListWidget();
    list->setAccessibleName(tr("Rules and their state"));
    if (const auto set = folder ? ComVantorel_FerloRuleSet::ruleSetForFolder(folder) : nullptr) {
        for (const platform::Value& item : set->rules())
            if (const auto rule = item.as<ComVantorel_FerloRule>())
                list->addItem(rule->isActive() ? tr("%1 (on)").arg(rule->name()) : tr("%1 (off)").arg(rule->name()));
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    connect(sheet, &QDialog::finished, sheet, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
}
