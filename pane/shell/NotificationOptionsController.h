#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>

class ComVantorel_FerloPref;

// The notification sheet: where notifications appear and which kinds of
// events are notified. Confirming writes, in the pane's domain,
//   "IgnoreGrowl"             1 when the desktop's notifications are chosen
//                             (tag 0), 0 for Growl (tag 1); always written,
//                             as the pop-up exists while hidden;
//   "NotificationCategories"  the ticked kinds in the order "Error",
//                             "File Event", "Trash Event" (none ticked: an
//                             empty array, which is not the absent key that
//                             means all kinds)
// and synchronises the domain. The helper's notifier reads both.
//
// The destination pop-up shows only when the helper's notifier says Growl is
// installed. The question does not block the window: the sheet opens at once
// as for "not installed" (no helper, no answer and a late answer all count
// as that) and shows the pop-up when the notifier answers yes.
class ComVantorel_FerloNotificationOptionsController : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(ComVantorel_FerloNotificationOptionsController*)>;

    static inline const QString ignoreGrowlKey = QStringLiteral("IgnoreGrowl");
    static inline const QString notificationCategoriesKey = QStringLiteral("NotificationCategories");
    static inline const QStringList categories{QStringLiteral("Error"), QStringLiteral("File Event"),
                                               QStringLiteral("Trash Event")};
    // Tags of the destination pop-up.
    static constexpr int notificationCenterTag = 0;
    static constexpr int growlTag = 1;
    // How long the notifier may take to say whether Growl is installed.
    static constexpr int growlQuestionTimeoutMs = 5000;
    static inline const QString helpAnchor = QStringLiteral("Notifications");

    // initWithPreferencePane:
    explicit ComVantorel_FerloNotificationOptionsController(ComVantorel_FerloPref& pref, QObject* parent = nullptr);
    ~ComVantorel_FerloNotificationOptionsController() override;

    void run();
    // `completion` runs when the sheet ends, confirmed or not.
    void runWithCompletionBlock(Completion completion);
    // Enables the category boxes only while the desktop's notifications are chosen.
    void updateNotificationDestination();
    void help();
    // The sheet's buttons.
    void confirm();
    void cancel();

    QDialog* sheet() const { return sheet_; }
    QLabel* destinationLabel() const { return destinationLabel_; }
    QComboBox* destinationPopUp() const { return destinationPopUp_; }
    QCheckBox* errorCheckbox() const { return errorCheckbox_; }
    QCheckBox* fileEventCheckbox() const { return fileEventCheckbox_; }
    QCheckBox* trashEventCheckbox() const { return trashEventCheckbox_; }
    // Whether the notifier's answer on Growl is still awaited.
    bool isAskingNotifier() const { return askingNotifier_; }

private:
    void makeSheet(QWidget* window);
    void showDestination(bool growlInstalled);
    void showCategories();
    void end(bool confirmed);
    QList<QCheckBox*> categoryCheckboxes() const;

    ComVantorel_FerloPref& pref_;
    QPointer<QDialog> sheet_;
    QLabel* destinationLabel_ = nullptr;
    QComboBox* destinationPopUp_ = nullptr;
    QCheckBox* errorCheckbox_ = nullptr;
    QCheckBox* fileEventCheckbox_ = nullptr;
    QCheckBox* trashEventCheckbox_ = nullptr;
    Completion completion_;
    bool askingNotifier_ = false;
    bool ended_ = false;
};
