#pragma once

#include "pane/shell/PaneModule.h"

#include <QLibrary>
#include <QString>
#include <QWidget>

#include <memory>

// The window that stands in for the desktop's settings application: it loads
// the settings library (QLibrary, the one exported factory), shows the
// module's main view and drives its life cycle: main view loaded, will/did
// select before it is shown, will/did unselect and quit when it closes.
class SettingsHost : public QWidget {
    Q_OBJECT

public:
    // The library in the bundle that holds this program (../lib/libFerloPane.so).
    static QString defaultLibraryPath();

    SettingsHost();
    ~SettingsHost() override;

    // Loads the library and the module; false with errorString() set.
    bool load(const QString& libraryPath);
    QString errorString() const { return error_; }
    ComVantorel_FerloPaneModule* module() const { return module_.get(); }
    // Shows the window (select) and hands `files` to the module.
    void present(const QStringList& files);
    // Hands each of `files` (absolute paths) to the module, which asks
    // where its rules go.
    void openFiles(const QStringList& files);
    // Brings the shown window forward, as when a later start found it.
    void activate();

signals:
    // The window is closing: its settings are being saved and the program
    // ends next, so it can take no more files.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void quit();

    QLibrary library_;
    std::unique_ptr<ComVantorel_FerloPaneModule> module_;
    QString error_;
    bool selected_ = false;
};
