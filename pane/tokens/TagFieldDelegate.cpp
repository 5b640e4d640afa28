#include "pane/tokens/TagFieldDelegate.h"

#include "model/tokens/DynamicTagToken.h"
#include "pane/tokens/ExistingTagsToken.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>

bool ComVantorel_FerloTagFieldDelegate::isDynamicTag(const platform::ObjectPtr& token)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloDynamicTagToken>(token) != nullptr;
}

bool ComVantorel_FerloTagFieldDelegate::isExistingTags(const platform::ObjectPtr& token)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloExistingTagsToken>(token) != nullptr;
}

QString ComVantorel_FerloTagFieldDelegate::displayString(const platform::ObjectPtr& token) const
{
    if (isExistingTags(token))
        return QCoreApplication::translate("ComVantorel_FerloTagField", "Any Existing Tags");
    if (const auto tag = std::dynamic_pointer_cast<ComVantorel_FerloDynamicTagToken>(token))
        return tag->displayValue();
    return TokenFieldDelegate::displayString(token);
}

platform::ui::TokenStyle ComVantorel_FerloTagFieldDelegate::style(const platform::ObjectPtr& token) const
{
    return isDynamicTag(token) ? platform::ui::TokenStyle::Square : platform::ui::TokenStyle::Rounded;
}

QMenu* ComVantorel_FerloTagFieldDelegate::menuForToken(const platform::ObjectPtr& token, QWidget* parent)
{
    if (!isDynamicTag(token) || !editRequest_)
        return nullptr;
    auto* menu = new QMenu(parent);
    const EditRequest request = editRequest_;
    menu->addAction(QCoreApplication::translate("ComVantorel_FerloTagField", "Edit Dynamic Tag…"), menu,
                    [request, token] { request(token); });
    return menu;
}

platform::Array ComVantorel_FerloTagFieldDelegate::elementsToInsert(const platform::Array& elements,
                                                                    qsizetype position)
{
    (void)position;
    platform::Array kept;
    for (const platform::Value& element : elements)
        if (usesExistingTagsToken_ || !isExistingTags(element.toObject()))
            kept.append(element);
    return kept;
}

void ComVantorel_FerloTagFieldDelegate::writeElements(const platform::Array& elements, QMimeData& mime) const
{
    QStringList parts;
    for (const platform::Value& element : elements) {
        const QString part = element.isString() ? element.toString().trimmed() : displayString(element.toObject());
        if (!part.isEmpty())
            parts.append(part);
    }
    mime.setText(parts.join(QStringLiteral(", ")));
}
