/*
 * A file dialog that also accepts a folder as the choice and can show a message above its own
 * controls. The message label is created on the first setMessage, which shifts the dialog's grid
 * to make room for it.
 */
#include "pane/editor/preview/SamplePanel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

ComVantorel_FerloSamplePanel::ComVantorel_FerloSamplePanel(QWidget* parent, const QString& caption,
                                                           const QString& directory)
    : QFileDialog(parent, caption, directory)
{
    // The message needs the dialog's own widget layout, which a native dialog does not offer.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
}

void ComVantorel_FerloSamplePanel::accept()
{
    const QStringList chosen = selectedFiles();
    // The panel would open a chosen folder; here it is the sample.
    if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
        const QString folder = chosen.front();
        // Skips QFileDialog::accept, which would enter the folder; the signals it would have sent
        // are therefore emitted by hand.
        QDialog::accept();
        emit filesSelected(chosen);
        emit fileSelected(folder);
        return;
    }
    QFileDialog::accept();
}

void ComVantorel_FerloSamplePanel::setMessage(const QString& text)
{
    if (!message_)
        placeMessage();
    message_->setText(text);
}

void ComVantorel_FerloSamplePanel::placeMessage()
{
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) {
        if (layout())
            layout()->addWidget(message_);
        return;
    }
    // The panel's own rows move down one, so that the message heads it.
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        Placed entry{nullptr, 0, 0, 0, 0};
        // The position is read before takeAt, which removes the item and moves the next one to
        // index 0.
        grid->getItemPosition(0, &entry.row, &entry.column, &entry.rowSpan, &entry.columnSpan);
        entry.item = grid->takeAt(0);
        placed.append(entry);
    }
    // An item from row 0 lands in row 1 with its spans and alignment kept, leaving row 0 free.
    for (const Placed& entry : placed)
        grid->addItem(entry.item, entry.row + 1, entry.column, entry.rowSpan, entry.columnSpan, entry.item->alignment());
    grid->addWidget(message_, 0, 0, 1, grid->columnCount());
}
