#pragma once

#include "model/files/Folder.h"

#include <QObject>

#include <functional>

class QWidget;

// The rule status preview's entry point. Until the preview exists it shows
// the folder's rules and whether each is on, as a sheet; `handler` runs when
// it closes.
class ComVantorel_FerloRulePreviewController : public QObject {
    Q_OBJECT

public:
    explicit ComVantorel_FerloRulePreviewController(QObject* parent = nullptr);
    void showPreviewForFolder(const ComVantorel_FerloFolder::Ptr& folder, QWidget* window,
                              std::function<void()> handler);
};
