#pragma once

#include "pane/editor/rows/ActionValueState.h"

#include "model/actions/Action.h"
#include "model/rules/ConditionBehaviour.h"
#include "model/rules/RuleSchema.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One action row of the rule editor, without its widget: the kind chosen
// from the vocabulary's action entries, the value state for the kind's value
// type, the options of each kind tried, and the new action built from all
// of it whenever the sheet asks (action()). The stored action is only read.
//
// Options belong to a kind: each kind the user tries starts from the
// stored action's options (its own kind) or from the kind's defaults, and
// only the shown kind's options reach the action. The options panels edit
// the dictionary options() answers in place.
//
// controllerForAction() answers null for whatever the row cannot show and
// give back unchanged; the sheet then keeps a preserved row. Main thread
// only; nothing here throws.
class ComVantorel_FerloActionController {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloActionController)

public:
    using Ptr = std::unique_ptr<ComVantorel_FerloActionController>;

    // The panel a kind's options popover shows.
    enum class OptionsPanel { none, moveCopy, openFile, notification };
    // How the move/copy panel shows for the kind (titles translated).
    struct MoveCopyShape {
        bool showsDuplicates = true;
        bool showsFolderStructure = true;
        QString duplicatesTitle;
        QString keepExistingTitle;
    };
    // One item of the kind pop-up, titled in the user's language; hidden
    // items are kinds this system cannot run, never offered for a new choice.
    struct KindItem {
        QString name;
        QString title;
        bool separator = false;
        bool hidden = false;
        bool enabled = true;
        QString toolTip;
    };

    static inline const QString continueName = QStringLiteral("continue");
    static inline const QString recurseName = QStringLiteral("recurse");
    // "Add Keywords" always fails here: offered disabled, saying why; a
    // stored one stays as it is.
    static inline const QString keywordName = QStringLiteral("keyword");
    static QString keywordReason()
    {
        return tr("Keywords live inside documents, which Ferlo does not rewrite: this action reports an error "
                  "instead of pretending to add them.");
    }
    static inline const QString soundNameKey = QStringLiteral("soundName");
    static inline const QString bringFrontKey = QStringLiteral("bringFront");
    // The sound of the panel's "Default Sound": the sound theme's own name
    // for a new message.
    static inline const QString defaultSoundName = QStringLiteral("message-new-instant");

    // A new row: the first kind that can be chosen, its value empty.
    explicit ComVantorel_FerloActionController(const ComVantorel_FerloRuleSchema& schema);
    virtual ~ComVantorel_FerloActionController();
    ComVantorel_FerloActionController(const ComVantorel_FerloActionController&) = delete;
    ComVantorel_FerloActionController& operator=(const ComVantorel_FerloActionController&) = delete;

    // The row for `action` (null: a new row); null for an action whose name
    // the vocabulary lacks, a kind this system cannot run (media libraries,
    // Automator), a value its control cannot show, or an action the row
    // would not build again unchanged.
    static Ptr controllerForAction(const ComVantorel_FerloActionPtr& action,
                                   const ComVantorel_FerloRuleSchema& schema);

    const ComVantorel_FerloRuleSchema& schema() const { return schema_; }
    // The action the row was opened with; null for a new row.
    const ComVantorel_FerloActionPtr& storedAction() const { return stored_; }

    // ---- The kind ------------------------------------------------------------
    QList<KindItem> kindItems() const;
    const QString& actionName() const { return name_; }
    // False, changing nothing, for a name that is no item, a hidden or a
    // disabled one.
    bool selectKind(const QString& name);
    QString valueType() const;
    QString valueLabel() const;

    // ---- The value -------------------------------------------------------------
    ComVantorel_FerloActionValueState::Context valueContext() const;
    ComVantorel_FerloActionValueState& valueState() { return value_; }
    const ComVantorel_FerloActionValueState& valueState() const { return value_; }

    // ---- Options -----------------------------------------------------------------
    OptionsPanel optionsPanel() const;
    MoveCopyShape moveCopyShape() const;
    // The shown kind's options, edited in place by the panels; an empty
    // dictionary of its own for a kind without a panel.
    platform::Dictionary options() const;
    // A panel shows, and the destination is not the Trash, where names never clash.
    bool optionsEnabled() const;

    // ---- The rest of the rule ------------------------------------------------------
    // Enables "continue" when no other row stops later actions, and
    // "recurse" outside smart folders.
    void update(const QList<const ComVantorel_FerloActionController*>& precluding, bool inSmartFolder);
    bool precludesContinuation() const;

    // ---- What the row builds ---------------------------------------------------------
    // A new action each call; null for a name no kind is registered for.
    ComVantorel_FerloActionPtr action() const;
    bool isValid() const;
    ComVantorel_FerloTokenList customTokenDefinitions() const { return customMatchTokens(); }
    ComVantorel_FerloTokenList customMatchTokens() const;
    ComVantorel_FerloTokenList usedCustomTokens() const;
    ComVantorel_FerloTokenList referencedCustomMatchTokens() const;
    ComVantorel_FerloTokenList dynamicTags() const;

private:
    ComVantorel_FerloActionController(const ComVantorel_FerloRuleSchema& schema, ComVantorel_FerloActionPtr stored);

    std::optional<platform::Dictionary> entry() const;
    bool isHiddenKind(const QString& name) const;
    bool showStored(QString* reason);
    void enterKind(const QString& name);
    platform::Dictionary defaultOptions() const;

    const ComVantorel_FerloRuleSchema& schema_;
    ComVantorel_FerloActionPtr stored_;
    QString name_;
    ComVantorel_FerloActionValueState value_;
    // Options per kind name, made on the kind's first choice.
    QHash<QString, platform::Dictionary> options_;
    bool continueEnabled_ = true;
    bool recurseEnabled_ = true;
};
