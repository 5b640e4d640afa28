#pragma once

#include "model/tokens/FormatToken.h"
#include "platform/ui/TokenFieldDelegate.h"

#include <QList>
#include <QString>

#include <QStringList>

#include <functional>

// What Ferlo's token fields show and carry of the tokens of one token class
// (for a name pattern "ComVantorel_FerloFilenameFormatToken"): chips show a
// token's display value, tool tips its help text; copies and drags carry
// the class's own type (ComVantorel_FerloTokenPasteboard) and plain text;
// pastes and drops read that type first, else plain text.
//
// Pasted and dropped tokens are any program's. A refused archive inserts
// nothing and beeps. When the rule's custom tokens are known
// (setCustomTokens), a pasted token that refers to a custom token the rule
// lacks is left out with a beep, and one the rule has is tied to the rule's
// own custom token. Tokens are inserted as copies, so an inserted token
// never shares state with where it came from.
class ComVantorel_FerloTokenFieldDelegate : public platform::ui::TokenFieldDelegate {
public:
    using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;
    using CustomTokens = std::function<QList<TokenPtr>()>;
    // A token's options menu made for `parent`, or null for none.
    using MenuProvider = std::function<QMenu*(const platform::ObjectPtr& token, QWidget* parent)>;

    explicit ComVantorel_FerloTokenFieldDelegate(QString tokenClassName);

    const QString& tokenClassName() const { return tokenClassName_; }
    QString mimeType() const;

    void setCustomTokens(CustomTokens customTokens) { customTokens_ = std::move(customTokens); }
    // Tokens have no menu unless set (the pattern editors set theirs).
    void setMenuProvider(MenuProvider provider) { menuProvider_ = std::move(provider); }
    // The system beep unless set.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    // Which tokens are drawn underlined (none unless set).
    void setUnderline(std::function<bool(const platform::ObjectPtr&)> underline) { underline_ = std::move(underline); }
    // Token classes read from the clipboard and drops besides the field's
    // own (each from its own type, or inside the field's own), for a
    // pattern that takes a token of another class.
    void setAlsoAccepted(QStringList tokenClassNames) { alsoAccepted_ = std::move(tokenClassNames); }

    QString displayString(const platform::ObjectPtr& token) const override;
    QString helpText(const platform::ObjectPtr& token) const override;
    bool isUnderlined(const platform::ObjectPtr& token) const override { return underline_ && underline_(token); }
    QMenu* menuForToken(const platform::ObjectPtr& token, QWidget* parent) override
    {
        return menuProvider_ ? menuProvider_(token, parent) : nullptr;
    }
    void writeElements(const platform::Array& elements, QMimeData& mime) const override;
    bool canReadElements(const QMimeData& mime) const override;
    platform::Array readElements(const QMimeData& mime) override;
    platform::Array elementsToInsert(const platform::Array& elements, qsizetype position) override;

private:
    // The first of the also-accepted classes whose type `mime` carries; empty for none.
    QString acceptedOtherType(const QMimeData& mime) const;
    // Leaves out tokens that refer to a custom token the rule lacks; true when any was.
    bool tieCustomTokens(platform::Array& elements) const;
    void beep() const;

    QString tokenClassName_;
    CustomTokens customTokens_;
    MenuProvider menuProvider_;
    std::function<void()> beep_;
    std::function<bool(const platform::ObjectPtr&)> underline_;
    QStringList alsoAccepted_;
};
