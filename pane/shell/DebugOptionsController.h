#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

class ComVantorel_FerloPref;

// The debug options sheet: debug logging and its two extra log tags
// ("CONNECTION", "PREDICTION"). Confirming writes "Debug" (a number) and
// "LogTags" and tells the helper; the tag boxes keep their state while
// debugging is off. Its "Show Helper" button shows the helper application
// in the file manager (showFerloHelper), for a look at what is installed.
class ComVantorel_FerloDebugOptionsController : public QObject {
    Q_OBJECT

public:
    static inline const QString connectionTag = QStringLiteral("CONNECTION");
    static inline const QString predictionTag = QStringLiteral("PREDICTION");

    explicit ComVantorel_FerloDebugOptionsController(ComVantorel_FerloPref& pref, QObject* parent = nullptr);
    ~ComVantorel_FerloDebugOptionsController() override;

    // Fills the boxes from the domain and shows the sheet on `window`.
    void runForWindow(QWidget* window);
    void validateUI();
    // The sheet's confirm button.
    void confirm();
    // Shows the helper application in the file manager (selected in its
    // folder, or its folder opened); false when there is none to show.
    bool showFerloHelper();
    QDialog* sheet() const { return sheet_; }
    QCheckBox* debugCheckbox() const { return debug_; }
    QCheckBox* connectionCheckbox() const { return connection_; }
    QCheckBox* predictionCheckbox() const { return prediction_; }
    QPushButton* showHelperButton() const { return showHelper_; }

private:
    void makeSheet(QWidget* window);

    ComVantorel_FerloPref& pref_;
    QPointer<QDialog> sheet_;
    QCheckBox* debug_ = nullptr;
    QCheckBox* connection_ = nullptr;
    QCheckBox* prediction_ = nullptr;
    QPushButton* showHelper_ = nullptr;
};
