#include "pane/editor/SheetCustomTokens.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/rowbase/RuleRowView.h"
#include "pane/editor/pickers/SpotlightAttributeController.h"

using Row = ComVantorel_FerloRuleRowController;
using Names = ComVantorel_FerloCustomTokenNotifications;

ComVantorel_FerloSheetCustomTokens::ComVantorel_FerloSheetCustomTokens(
    RowList rows, WorkingCopy workingCopy, std::shared_ptr<ComVantorel_FerloListPickerController::Cache> pickerCache,
    QObject* parent)
    : QObject(parent), rows_(std::move(rows)), workingCopy_(std::move(workingCopy)),
      center_(std::make_shared<platform::NotificationCenter>()),
      attributePicker_(new ComVantorel_FerloSpotlightAttributeController(std::move(pickerCache), this))
{
    for (const QString& name : {Names::added, Names::deleted})
        observers_.append(
            center_->addObserver(name, nullptr, [this](const platform::Notification& n) { heard(n); }));
}

ComVantorel_FerloSheetCustomTokens::~ComVantorel_FerloSheetCustomTokens()
{
    for (const platform::NotificationCenter::Token token : std::as_const(observers_))
        center_->removeObserver(token);
}

void ComVantorel_FerloSheetCustomTokens::fill(ComVantorel_FerloPickerContext& context)
{
    const QPointer<ComVantorel_FerloSheetCustomTokens> self(this);
    context.tokenNotifications = center_;
    context.customTokensBeforeRow = [self](const QWidget* inRow) {
        return self ? self->tokensBefore(inRow) : QList<platform::ObjectPtr>();
    };
    context.referencedCustomTokens = [self] { return self ? self->referencedTokens() : QList<platform::ObjectPtr>(); };
    context.registerToken = [self](const platform::ObjectPtr& token) {
        if (self)
            self->registerToken(token);
    };
    context.pickAttribute = [self](QWidget* anchor, ComVantorel_FerloPickerContext::AttributePicked picked) {
        if (!self || !self->attributePicker_ || !anchor) {
            if (picked)
                picked(std::nullopt);
            return;
        }
        self->attributePicker_->runForWindow(anchor, std::move(picked));
    };
}

void ComVantorel_FerloSheetCustomTokens::announceDeleted(const QList<platform::ObjectPtr>& tokens)
{
    platform::Array deleted;
    for (const platform::ObjectPtr& token : tokens)
        deleted.append(platform::Value(token));
    announcing_ = true;
    center_->post(Names::deleted, nullptr, platform::Dictionary{{Names::tokensKey, deleted}});
    announcing_ = false;
}

QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::tokensBefore(const QWidget* inRow) const
{
    QList<platform::ObjectPtr> tokens;
    // Conditions come first: a condition row stops before any action.
    for (Row* row : rows_()) {
        const QWidget* view = row->rowView();
        if (view && inRow && (view == inRow || view->isAncestorOf(inRow)))
            break;
        for (const platform::ObjectPtr& token : row->ownDefinitions())
            if (!tokens.contains(token))
                tokens.append(token);
    }
    return tokens;
}

QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::referencedTokens() const
{
    QList<platform::ObjectPtr> tokens;
    for (Row* row : rows_())
        for (const platform::ObjectPtr& token : row->ownTokens().referenced)
            if (!tokens.contains(token))
                tokens.append(token);
    return tokens;
}

void ComVantorel_FerloSheetCustomTokens::registerToken(const platform::ObjectPtr& token)
{
    if (const ComVantorel_FerloRulePtr rule = workingCopy_(); rule && token)
        rule->registerToken(token);
}

void ComVantorel_FerloSheetCustomTokens::heard(const platform::Notification& notification)
{
    const ComVantorel_FerloRulePtr rule = workingCopy_();
    if (!rule)
        return;
    const platform::Array tokens = notification.userInfo.value(Names::tokensKey).toArray();
    if (notification.name == Names::deleted) {
        // The sheet has already dealt with the tokens of its deleted rows.
        if (announcing_)
            return;
        QList<platform::ObjectPtr> deleted;
        for (const platform::Value& token : tokens)
            if (const platform::ObjectPtr object = token.toObject())
                deleted.append(object);
        emit tokensDeleted(deleted);
        return;
    }
    for (const platform::Value& token : tokens)
        if (const platform::ObjectPtr object = token.toObject())
            rule->registerToken(object);
}
