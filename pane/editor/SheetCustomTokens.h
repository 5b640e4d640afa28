#pragma once

#include "pane/editor/pickers/CustomTokenNotifications.h"
#include "pane/editor/pickers/ListPickerController.h"
#include "pane/editor/pickers/PickerContext.h"
#include "model/rules/Rule.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ComVantorel_FerloRuleRowController;
class ComVantorel_FerloSpotlightAttributeController;

// The rule editor sheet's side of the custom tokens its script attribute
// lists define: the sheet's own notification center, on which an added
// token is registered with the working copy; which tokens the rows before
// a row define and which any row uses; and the sheet's attribute picker.
// fill() puts all of it into the picker context every row gets. Tokens
// another part (an attribute list) deleted are passed on with
// tokensDeleted(), for the sheet to let go of them as of a deleted row's.
class ComVantorel_FerloSheetCustomTokens : public QObject {
    Q_OBJECT

public:
    using RowList = std::function<QList<ComVantorel_FerloRuleRowController*>()>;
    using WorkingCopy = std::function<ComVantorel_FerloRulePtr()>;

    // `rows`: the conditions, then the actions, members after their group
    // (removed rows left out); `workingCopy`: the rule being edited (null
    // while no sheet is open).
    ComVantorel_FerloSheetCustomTokens(RowList rows, WorkingCopy workingCopy,
                                       std::shared_ptr<ComVantorel_FerloListPickerController::Cache> pickerCache,
                                       QObject* parent = nullptr);
    ~ComVantorel_FerloSheetCustomTokens() override;

    platform::NotificationCenter& center() const { return *center_; }
    // Rows deleted `tokens` with themselves: the lists hear it as from any part.
    void announceDeleted(const QList<platform::ObjectPtr>& tokens);
    void fill(ComVantorel_FerloPickerContext& context);

    QList<platform::ObjectPtr> tokensBefore(const QWidget* inRow) const;
    QList<platform::ObjectPtr> referencedTokens() const;

signals:
    // A part of the sheet other than a deleted row took `tokens` away
    // (its row already reads without them).
    void tokensDeleted(const QList<platform::ObjectPtr>& tokens);

private:
    void registerToken(const platform::ObjectPtr& token);
    void heard(const platform::Notification& notification);

    RowList rows_;
    WorkingCopy workingCopy_;
    ComVantorel_FerloCustomTokenNotifications::CenterPtr center_;
    QList<platform::NotificationCenter::Token> observers_;
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker_;
    // While the sheet's own deletion is being announced.
    bool announcing_ = false;
};
