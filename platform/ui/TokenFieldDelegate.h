#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

class QMenu;
class QMimeData;
class QWidget;

namespace platform::ui {

// How a token's chip is drawn: a rounded chip, a plain one (square corners)
// or its text alone, without a chip.
enum class TokenStyle { Rounded, Square, PlainText };

// What a token field asks of the program that fills it. The field knows
// tokens only as objects; everything it shows or carries of them comes from
// here. Every answer has a default, so a delegate overrides what it needs.
class TokenFieldDelegate {
public:
    virtual ~TokenFieldDelegate() = default;

    // The text on the token's chip, and the text it is edited as.
    virtual QString displayString(const ObjectPtr& token) const { return token ? token->description() : QString(); }
    virtual QString editingString(const ObjectPtr& token) const { return displayString(token); }
    virtual QString helpText(const ObjectPtr& token) const
    {
        (void)token;
        return {};
    }
    virtual TokenStyle style(const ObjectPtr& token) const
    {
        (void)token;
        return TokenStyle::Rounded;
    }
    // Whether the chip's text is underlined (a form of the token that the
    // program wants told apart, such as a numeric one).
    virtual bool isUnderlined(const ObjectPtr& token) const
    {
        (void)token;
        return false;
    }
    // The token's context menu (made for `parent`, which owns it), or null for none.
    virtual QMenu* menuForToken(const ObjectPtr& token, QWidget* parent)
    {
        (void)token;
        (void)parent;
        return nullptr;
    }

    // Drag and clipboard. `elements` are strings and tokens in order; the
    // default carries plain text only (tokens by their display strings).
    virtual void writeElements(const Array& elements, QMimeData& mime) const;
    // Whether `mime` offers anything readElements() can read.
    virtual bool canReadElements(const QMimeData& mime) const;
    // The elements `mime` holds; empty when it holds nothing insertable.
    virtual Array readElements(const QMimeData& mime);
    // What is really inserted when `elements` arrive at `position` (typed,
    // pasted or dropped): copies, filtered; the default inserts them as they are.
    virtual Array elementsToInsert(const Array& elements, qsizetype position)
    {
        (void)position;
        return elements;
    }

    // The display text of `elements`: strings as they stand, tokens by their display strings.
    QString displayText(const Array& elements) const;
};

} // namespace platform::ui
