#pragma once

#include "pane/tokens/TokenField.h"
#include "platform/core/Object.h"
#include "platform/ui/ToolTipMenu.h"

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <functional>
#include <memory>

// The form menu of a date part in a pattern editor's field, for the date
// parts of name patterns (date format tokens) and of custom date tokens
// (date match tokens) alike: one checkable item per form the part offers
// (the sample date written that way), the current one checked; a form is a
// digit count, negative for the part's alternate letter.
class ComVantorel_FerloDigitCountMenu {
public:
    ComVantorel_FerloDigitCountMenu() = delete;

    // Null for a part with fewer than two forms. `choose` gets the chosen form.
    template <class DatePart>
    static QMenu* menuForPart(const DatePart& part, QWidget* parent, const std::function<void(qint64 code)>& choose)
    {
        const auto choices = part.subformatDisplayStrings();
        if (choices.size() < 2)
            return nullptr;
        auto* menu = new platform::ui::ToolTipMenu(parent);
        for (const auto& choice : choices) {
            QAction* item = menu->addAction(choice.text);
            item->setToolTip(choice.toolTip);
            item->setCheckable(true);
            item->setChecked(quint64(std::abs(choice.code)) == part.digitCount()
                             && (choice.code < 0) == part.usesAlternateFormatString());
            const qint64 code = choice.code;
            QObject::connect(item, &QAction::triggered, menu, [choose, code] { choose(code); });
        }
        return menu;
    }

    // Whether `part` is written as a number of more than one digit (the
    // form with that many letters is not a word): its chip is underlined,
    // so that "05" reads apart from "5".
    template <class DatePart>
    static bool isMultiDigitNumber(const DatePart& part)
    {
        const quint64 digits = part.digitCount();
        return digits > 1 && digits <= 64 && (part.nonNumericValueMask() & (quint64(1) << (digits - 1))) == 0;
    }

    // Gives `part` (shown in `field` as `object`) the form `code`, redraws
    // the field and puts the caret just after the part, or at the end when
    // the field no longer shows it.
    template <class DatePart>
    static void selectForm(DatePart& part, const platform::ObjectPtr& object, ComVantorel_FerloTokenField& field,
                           qint64 code)
    {
        part.setDigitCount(quint64(std::abs(code)));
        part.setUsesAlternateFormatString(code < 0);
        // The field is given its own pattern again so that the chip redraws.
        field.setElements(field.elements());
        field.setFocus(Qt::OtherFocusReason);
        const qsizetype index = field.stringIndexOfToken(object);
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(int(index == platform::ui::TokenField::notFound ? field.stringLength() : index + 1));
        field.setTextCursor(cursor);
    }
};
