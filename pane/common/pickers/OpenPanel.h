#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// What a picker asks of an open panel, and how it is run. The panel is a
// non-native QFileDialog whose list goes through an
// ComVantorel_FerloOpenPanelFilter, so that only the items the picker can use
// are offered. Pickers take a Runner so that tests answer in its place.
class ComVantorel_FerloOpenPanel {
public:
    struct Request {
        bool chooseDirectories = true;
        // Files only: the suffixes offered (without the dot); empty for any.
        QStringList suffixes;
        // Files only: only files the user may run are offered (a script
        // that cannot run would be refused once chosen).
        bool executablesOnly = false;
        QString title;
        QString message;
        QString prompt;
        QString startDirectory;
        // The relocation's two scopes, with the explanation of each; empty for none.
        QStringList scopeTitles;
        QStringList scopeExplanations;
    };
    struct Answer {
        QString path;
        int scope = 0;
    };
    // None when the user cancelled.
    using Runner = std::function<std::optional<Answer>(QWidget* parent, const Request& request)>;

    // Runs the panel window modal on `parent`'s window and waits for its end.
    static std::optional<Answer> run(QWidget* parent, const Request& request);
};
