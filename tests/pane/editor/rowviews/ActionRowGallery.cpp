#include "tests/pane/editor/rowviews/ActionRowGallery.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace rowviewstest {

ActionRowGallery::ActionRowGallery()
{
    setWindowTitle(QStringLiteral("Action rows"));
    // A destination with a name a user would have, not a temporary one.
    const QString invoices = dir_.path() + QStringLiteral("/Invoices");
    QDir().mkpath(invoices);
    auto* layout = new QHBoxLayout(this);
    rowsColumn_ = new QWidget(this);
    panelsColumn_ = new QWidget(this);
    auto* rowsLayout = new QVBoxLayout(rowsColumn_);
    auto* panelsLayout = new QVBoxLayout(panelsColumn_);
    layout->addWidget(rowsColumn_, 3);
    layout->addWidget(panelsColumn_, 2);
    for (const StoredAction& stored : storedActions(invoices)) {
        OpenAction open = openAction(stored.action, *stored.schema);
        open.content->setParent(rowsColumn_);
        rowsLayout->addWidget(open.content.get());
        if (QWidget* panel = open.content->createOptionsPanel(nullptr)) {
            auto* box = new QGroupBox(open.content->rowTitle(), panelsColumn_);
            auto* boxLayout = new QVBoxLayout(box);
            panel->setParent(box);
            boxLayout->addWidget(panel);
            panelsLayout->addWidget(box);
        }
        rows_.push_back(std::move(open));
    }
    // A new row, as "+" adds it.
    OpenAction fresh = openAction(nullptr);
    fresh.content->setParent(rowsColumn_);
    rowsLayout->addWidget(fresh.content.get());
    rows_.push_back(std::move(fresh));
    rowsLayout->addStretch(1);
    panelsLayout->addStretch(1);
    resize(1280, sizeHint().height());
}

ActionRowGallery::~ActionRowGallery()
{
    // The contents go before their rows; the panels hold only the options.
    for (OpenAction& row : rows_)
        row.content.reset();
}

} // namespace rowviewstest
