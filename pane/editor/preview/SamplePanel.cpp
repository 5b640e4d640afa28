#include "pane/editor/preview/SamplePanel.h"

#include <QFileInfo>

ComVantorel_FerloSamplePanel::ComVantorel_FerloSamplePanel(QWidget* parent, const QString& caption,
                                                           const QString& directory)
    : QFileDialog(parent, caption, directory)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
}

void ComVantorel_FerloSamplePanel::accept()
{
    const QStringList chosen = selectedFiles();
    // The panel would open a chosen folder; here it is the sample.
    if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
        const QString folder = chosen.front();
        QDialog::accept();
        emit filesSelected(chosen);
        emit fileSelected(folder);
        return;
    }
    QFileDialog::accept();
}
