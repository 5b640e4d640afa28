#pragma once

#include <QFileDialog>
#include <QLabel>
#include <QPointer>

// The open panel of the sheet preview: it picks a file, or a folder, to
// preview the rule on. A folder is a sample like any file (rules test
// folders too), so the panel's button takes a selected folder instead of
// opening it; a double click still opens it, to pick something inside.
// A message above the panel's own controls says what to choose.
class ComVantorel_FerloSamplePanel : public QFileDialog {
    Q_OBJECT

public:
    ComVantorel_FerloSamplePanel(QWidget* parent, const QString& caption, const QString& directory);

    void setMessage(const QString& text);
    QLabel* message() const { return message_; }

public slots:
    void accept() override;

private:
    void placeMessage();

    QPointer<QLabel> message_;
};
