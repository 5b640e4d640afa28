#pragma once

#include "model/files/Folder.h"

#include <QObject>

#include <functional>

class QWidget;

// The rule status preview's entry point: shows the folder preview of
// `folder` as a sheet on `window`; `handler` runs when it closes. The file
// info panel connects to fileInfoRequested.
class ComVantorel_FerloRulePreviewController : public QObject {
    Q_OBJECT

public:
    explicit ComVantorel_FerloRulePreviewController(QObject* parent = nullptr);
    void showPreviewForFolder(const ComVantorel_FerloFolder::Ptr& folder, QWidget* window,
                              std::function<void()> handler);

signals:
    // A row asked for its file's info: the file and the rule to show first.
    void fileInfoRequested(const QString& path, const QString& ruleName);
};
