#pragma once

#include "platform/ui/AlertService.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// The rule editor's questions and alerts: one at a time, through an alert
// service (message boxes unless a test sets one). An answer counts only for
// the opening of the sheet it was asked in: once the sheet ended (or opened
// again), a late answer is dropped. While a question waits, the editor
// ignores OK, Cancel and removals (isAsking()).
//
// Main thread only.
class ComVantorel_FerloSheetQuestions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloSheetQuestions)

public:
    explicit ComVantorel_FerloSheetQuestions(QObject* parent = nullptr);
    ~ComVantorel_FerloSheetQuestions() override;

    // Null goes back to message boxes.
    void setAlertService(platform::ui::AlertService* alerts) { alerts_ = alerts; }
    platform::ui::AlertService& alerts() const;

    // Asks on `window`; `answer` gets the button's index.
    void ask(QWidget* window, const QString& title, const QString& text, const QStringList& buttons,
             std::function<void(int)> answer);
    // "Rule Error" alerts one after another, each once the former is
    // answered, then `done`.
    void alertInTurn(QWidget* window, QStringList texts, std::function<void()> done = {});
    bool isAsking() const { return asking_; }
    // A sheet opened or ended: answers asked before are dropped.
    void newOpening();

private:
    platform::ui::AlertService* alerts_ = nullptr;
    std::unique_ptr<platform::ui::AlertService> messageBoxes_;
    quint64 opening_ = 0;
    bool asking_ = false;
};
