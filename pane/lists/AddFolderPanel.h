#pragma once

#include <QFileDialog>
#include <QList>
#include <QUrl>

// The panel of the folder list's add button, also used to replace a
// missing folder: a file dialog of the window that offers folders and saved
// searches (saved searches become smart folders), never application
// bundles, and opens in `startDirectory` (the current folder's place), or
// in the nearest folder above it that exists (a missing folder's former
// place). `places` join the file system's own in its side bar (the special
// folders that exist). It deletes itself when closed; the chosen item
// arrives as fileSelected().
class ComVantorel_FerloAddFolderPanel : public QFileDialog {
    Q_OBJECT
public:
    ComVantorel_FerloAddFolderPanel(QWidget* parent, const QString& title, const QString& startDirectory,
                                    const QList<QUrl>& places = {});

    // Where a panel asked to open at `path` opens: the nearest existing
    // folder at or above it, short of the file system's root; else home.
    static QString startingDirectory(const QString& path);

public slots:
    // A saved search is taken as it is; a folder as the dialog takes one.
    void accept() override;

private:
    // The dialog only enables its button for folders: a saved search can be chosen too.
    void enableChoosing(const QString& path);
};
