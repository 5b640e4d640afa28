/*
 * Decides how the tag field's tokens look, which of them have a menu, and how they travel over the
 * clipboard. Copying writes comma-separated text and, when one can be made, an archive in which
 * null stands for existing tags. Pasting prefers the archive and falls back to the base class's
 * reading when the archive is absent or refused. The static type tests steer nearly all of this,
 * in the field as well as here.
 */
#include "pane/tokens/TagFieldDelegate.h"

#include "model/tokens/DynamicTagToken.h"
#include "pane/tokens/ExistingTagsToken.h"
#include "pane/tokens/TokenPasteboard.h"
#include "pemmet/Logging.h"
#include "platform/ui/TagToken.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>

// A null pointer gives false, so callers can pass an element's object without checking it first.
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
    // Translations are looked up under the field's class name, so they have to be filed there and
    // not under the delegate's.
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
    // Without an edit request the menu would have nothing to call, so there is none.
    if (!isDynamicTag(token) || !editRequest_)
        return nullptr;
    auto* menu = new QMenu(parent);
    // The action holds copies of the request and the token, so it doesn't depend on this
    // delegate's member or on the token staying in the field while the menu is open.
    const EditRequest request = editRequest_;
    menu->addAction(QCoreApplication::translate("ComVantorel_FerloTagField", "Edit Dynamic Tag…"), menu,
                    [request, token] { request(token); });
    return menu;
}

platform::Array ComVantorel_FerloTagFieldDelegate::elementsToInsert(const platform::Array& elements,
                                                                    qsizetype position)
{
    (void)position;
    // The position plays no part: what may go in depends on the flag alone.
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
        // Blank parts are skipped so that no empty entry lands between commas: " work ", a blank
        // string and the existing-tags token give "work, Any Existing Tags".
        const QString part = element.isString() ? element.toString().trimmed() : displayString(element.toObject());
        if (!part.isEmpty())
            parts.append(part);
    }
    mime.setText(parts.join(QStringLiteral(", ")));
    // Builds the archive's simpler form: null for existing tags, dynamic tags whole, and plain
    // tags reduced to their names. The same example gives "work" and null. Elements of other kinds
    // are left out.
    platform::Array tags;
    for (const platform::Value& element : elements) {
        const platform::ObjectPtr token = element.toObject();
        if (isExistingTags(token))
            tags.append(platform::Value());
        else if (isDynamicTag(token))
            tags.append(element);
        else if (const auto tag = element.as<platform::ui::TagToken>())
            tags.append(platform::Value(tag->name()));
        else if (element.isString() && !element.toString().trimmed().isEmpty())
            tags.append(platform::Value(element.toString().trimmed()));
    }
    // An empty archive is not offered, because its type alone would make readElements try it
    // before the text.
    const QByteArray archive = ComVantorel_FerloTokenPasteboard::archiveElements(tags);
    if (!archive.isEmpty())
        mime.setData(ComVantorel_FerloTokenPasteboard::tagMimeType(), archive);
}

bool ComVantorel_FerloTagFieldDelegate::canReadElements(const QMimeData& mime) const
{
    return mime.hasFormat(ComVantorel_FerloTokenPasteboard::tagMimeType()) || TokenFieldDelegate::canReadElements(mime);
}

platform::Array ComVantorel_FerloTagFieldDelegate::readElements(const QMimeData& mime)
{
    // Text from elsewhere carries no such archive and is read as the base class reads it.
    if (!mime.hasFormat(ComVantorel_FerloTokenPasteboard::tagMimeType()))
        return TokenFieldDelegate::readElements(mime);
    platform::Error error;
    const std::optional<platform::Array> tags
        = ComVantorel_FerloTokenPasteboard::unarchiveTagElements(mime.data(ComVantorel_FerloTokenPasteboard::tagMimeType()),
                                                                 &error);
    if (!tags) {
        // The text beside it is still the tags as words.
        PemmetLog(QStringLiteral("Refused pasted tags: %1").arg(error.description));
        return TokenFieldDelegate::readElements(mime);
    }
    platform::Array elements;
    for (const platform::Value& tag : *tags) {
        // Undoes the mapping of writeElements. A fresh existing-tags token is made for null, and
        // whether it may stay is left to elementsToInsert.
        if (tag.isNull())
            elements.append(platform::Value(platform::ObjectPtr(ComVantorel_FerloExistingTagsToken::make())));
        else if (const auto dynamic = tag.as<ComVantorel_FerloDynamicTagToken>())
            elements.append(platform::Value(dynamic->copy()));
        else
            elements.append(platform::Value(platform::ObjectPtr(platform::ui::TagToken::withName(tag.toString()))));
    }
    return elements;
}
