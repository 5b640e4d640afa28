#pragma once

#include <QString>

class QWidget;

// What the settings host sees of the settings library: the main view and the
// life-cycle entry points, in the order the host calls them (main view
// loaded, will/did select, will/did unselect, quit). The library exports one
// factory, ferloCreatePaneModule (see paneModuleFactoryName); the host
// owns the answered object and deletes it after quit.
class ComVantorel_FerloPaneModule {
public:
    using Factory = ComVantorel_FerloPaneModule* (*)();
    static constexpr const char* paneModuleFactoryName = "ferloCreatePaneModule";

    virtual ~ComVantorel_FerloPaneModule() = default;

    virtual QWidget* mainView() = 0;
    virtual void mainViewDidLoad() = 0;
    virtual void willSelect() = 0;
    virtual void didSelect() = 0;
    virtual void willUnselect() = 0;
    virtual void didUnselect() = 0;
    virtual void appWillTerminate() = 0;
    // A file handed to the host (an exported rules file); false when the
    // pane does not take that kind of file.
    virtual bool openFile(const QString& path) = 0;
};
