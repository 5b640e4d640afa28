#pragma once

#include "pane/common/pickers/ListPickerController.h"
#include "pane/common/pickers/PickerContext.h"
#include "pane/editor/rows/CustomTokenUsage.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "model/rules/Rule.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ComVantorel_FerloRuleRowController;
class ComVantorel_FerloSpotlightAttributeController;

// The rule editor sheet's custom tokens: the one notifier of each opening,
// on which every part of the sheet posts and hears that a token became
// defined, stopped being defined or changed; the sheet's own reactions to
// it (an added token becomes part of the working copy, a deletion makes
// the working copy forget what nothing defines any more), each made here
// and only here; which tokens the rows before a row define, which all rows
// define and which any row uses; and the attribute picker of the script
// attribute lists. fill() puts all of it into the picker context every
// row gets.
class ComVantorel_FerloSheetCustomTokens : public QObject {
    Q_OBJECT

public:
    using Notifier = ComVantorel_FerloCustomTokenNotifier;
    using RowList = std::function<QList<ComVantorel_FerloRuleRowController*>()>;
    using WorkingCopy = std::function<ComVantorel_FerloRulePtr()>;

    // `rows`: the conditions, then the actions, members after their group
    // (removed rows left out); `workingCopy`: the rule being edited (null
    // while no sheet is open); `readBack` writes the rows into it, so that
    // what is unused is asked of the rows as they stand.
    ComVantorel_FerloSheetCustomTokens(RowList rows, WorkingCopy workingCopy, std::function<void()> readBack,
                                       std::shared_ptr<ComVantorel_FerloListPickerController::Cache> pickerCache,
                                       QObject* parent = nullptr);

    // A notifier for the sheet being opened, gone with `sheet`: two
    // sheets never hear each other.
    void open(QObject* sheet);
    // The open sheet's notifier; null while none is open.
    Notifier* notifier() const { return notifier_; }
    void fill(ComVantorel_FerloPickerContext& context);

    QList<platform::ObjectPtr> tokensBefore(const QWidget* inRow) const;
    QList<platform::ObjectPtr> instancesBefore(const QWidget* inRow) const;
    QList<platform::ObjectPtr> definedTokens() const;
    QList<platform::ObjectPtr> referencedTokens() const;
    // The dynamic tags of the action rows, whose names are taken.
    QList<platform::ObjectPtr> dynamicTags() const;

    // What deleting `row` (with its members) takes away: the tokens no
    // other row defines (or none above a row that uses them), and the
    // tokens later rows use that no row above them defines any more
    // (conditions and actions alike).
    struct Loss {
        QList<platform::ObjectPtr> orphans;
        QList<platform::ObjectPtr> used;
    };
    Loss lossOf(ComVantorel_FerloRuleRowController& row) const;

    // A row that uses custom tokens no row above it defines, with those
    // tokens: what OK must not save, however the definition went.
    struct UndefinedUse {
        ComVantorel_FerloRuleRowController* row = nullptr;
        QList<platform::ObjectPtr> tokens;
    };
    QList<UndefinedUse> undefinedUses() const;

private:
    // The rows above the row holding `inRow` (every row for none).
    QList<ComVantorel_FerloRuleRowController*> rowsBefore(const QWidget* inRow) const;
    // The rows' tokens in rule order; `actionIndex` gets each action row's index.
    ComVantorel_FerloCustomTokenUsage usage(QHash<const ComVantorel_FerloRuleRowController*, qsizetype>* actionIndex) const;
    void added(const Notifier::TokenList& tokens);
    void deleted();

    RowList rows_;
    WorkingCopy workingCopy_;
    std::function<void()> readBack_;
    QPointer<Notifier> notifier_;
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker_;
};
