#pragma once

#include "model/tokens/FormatToken.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/TokenField.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ComVantorel_FerloDateAdjustmentController;
class ComVantorel_FerloDefaultTextValueController;
class ComVantorel_FerloNumberAdjustmentController;
class ComVantorel_FerloNumberFormatEditorController;
class ComVantorel_FerloOccurrencePicker;
class ComVantorel_FerloReplaceTextController;
class ComVantorel_FerloTokenOptionEditor;
class QMenu;


// The menu of a token in a pattern's token field and the option editors it
// opens. A pattern editor keeps one of these; each editor is made the first
// time it is needed and serves one token at a time.
//
// The menu offers, by the token's kind: its alternate formats; for a list,
// the whole list, the first, the last or a chosen item; the text case; the
// minimum digits and a number offset; a date offset (and the date pattern,
// when the caller edits those); a counter's behaviour and sequence; and for
// every token the replacements and the default text. Every choice replaces
// the token in its field by a changed copy (a token may be shared), and
// does nothing once the token has left the field.
class ComVantorel_FerloTokenOptionEditors : public QObject {
    Q_OBJECT

public:
    using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;

    struct Context {
        // The field the token is in; the editors point at its chip.
        QPointer<platform::ui::TokenField> field;
        // Told after the token was replaced in the field.
        std::function<void()> tokenChanged;
        // Opens the date pattern editor on a date token; none leaves the item out.
        std::function<void(const TokenPtr& token)> editDatePattern;
        // The custom tokens of the rule the row may use, as they stand in
        // its other rows; with none, a token standing for a custom token
        // offers neither text nor number options.
        std::function<QList<TokenPtr>()> customTokenInstances;
        // Whether the editors fade, as the pattern editor they open over
        // does; none leaves each editor's own setting.
        std::function<const platform::ui::MotionSetting*()> motion;
    };

    struct ValueKinds {
        bool text = false;
        bool number = false;
        bool operator==(const ValueKinds&) const = default;
    };

    explicit ComVantorel_FerloTokenOptionEditors(QObject* parent = nullptr);
    ~ComVantorel_FerloTokenOptionEditors() override;

    // The token's menu; the caller owns it. Null without a token or field.
    QMenu* menuForToken(const TokenPtr& token, const Context& context, QWidget* parent = nullptr);
    // The text of a chosen list item: "2nd item", "3rd item from the end".
    static QString listSelectionTitle(qint64 selection);
    // A number at `digits` minimum integer digits: 0 as "000" for 3.
    static QString digitsTitle(quint64 digits);
    // Whether `token` gets the text and the number options. One that stands
    // for a custom token counts as what the other uses of that custom token
    // in `instances` capture (the custom token itself not counted), since
    // it holds whatever they captured; any other token as itself.
    static ValueKinds valueKinds(const TokenPtr& token, const QList<TokenPtr>& instances);

    ComVantorel_FerloNumberFormatEditorController& numberFormatEditor();
    ComVantorel_FerloDefaultTextValueController& defaultTextEditor();
    ComVantorel_FerloDateAdjustmentController& dateAdjustmentEditor();
    ComVantorel_FerloNumberAdjustmentController& numberAdjustmentEditor();
    ComVantorel_FerloOccurrencePicker& listItemPicker();
    ComVantorel_FerloReplaceTextController& replaceTextEditor();

    // Opens `editor` on `token` of the context's field.
    static void run(ComVantorel_FerloTokenOptionEditor& editor, const TokenPtr& token, const Context& context);
    // Gives `field` the focus with its caret just after `token` (at the
    // end when the token is no longer there).
    static void placeCaretAfter(const TokenPtr& token, platform::ui::TokenField* field);
    // Replaces `token` in the context's field by a copy changed by `change`.
    static void change(const TokenPtr& token, const Context& context,
                       const std::function<void(ComVantorel_FerloFormatToken&)>& change);

private:
    void addAlternateFormats(QMenu* menu, const TokenPtr& token, const Context& context);
    void addListPart(QMenu* menu, const TokenPtr& token, const Context& context);
    void addValuePart(QMenu* menu, const TokenPtr& token, const Context& context);
    void addCounterItems(QMenu* menu, const TokenPtr& token, const Context& context);
    QMenu* stringMenu(QMenu* parent, const TokenPtr& token, const Context& context);
    QMenu* numberMenu(QMenu* parent, const TokenPtr& token, const Context& context);
    QMenu* dateMenu(QMenu* parent, const TokenPtr& token, const Context& context);
    static void addSubmenuItem(QMenu* menu, QMenu* submenu);

    QPointer<ComVantorel_FerloNumberFormatEditorController> numberFormat_;
    QPointer<ComVantorel_FerloDefaultTextValueController> defaultText_;
    QPointer<ComVantorel_FerloDateAdjustmentController> dateAdjustment_;
    QPointer<ComVantorel_FerloNumberAdjustmentController> numberAdjustment_;
    QPointer<ComVantorel_FerloOccurrencePicker> listItem_;
    QPointer<ComVantorel_FerloReplaceTextController> replaceText_;
};
