#pragma once

#include <QFileDialog>
#include <QList>
#include <QUrl>

// The panel of the folder list's add button: a file dialog of the window
// that offers folders and saved searches (saved searches become smart
// folders), never application bundles, and opens in `startDirectory` (the
// current folder's place). `places` join the file system's own in its side
// bar (the special folders that exist). It deletes itself when closed; the
// chosen item arrives as fileSelected().
class ComVantorel_FerloAddFolderPanel : public QFileDialog {
    Q_OBJECT
public:
    ComVantorel_FerloAddFolderPanel(QWidget* parent, const QString& title, const QString& startDirectory,
                                    const QList<QUrl>& places = {});

public slots:
    // A saved search is taken as it is; a folder as the dialog takes one.
    void accept() override;

private:
    // The dialog only enables its button for folders: a saved search can be chosen too.
    void enableChoosing(const QString& path);
};
