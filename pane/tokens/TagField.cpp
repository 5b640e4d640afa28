/*
 * Turns the tag value of a rule row into token objects and back, and runs the extra completion
 * rows and the dynamic tag editor around them. A chosen row leads through extraRowChosen to an
 * insertion; for a dynamic tag the editor opens afterwards, and its result comes back through
 * updateDynamicTag. Tokens are told apart by pointer, so edits, deletions and renames change the
 * tag objects the field already holds and then set the elements again. The flag for existing tags
 * is kept both here and in the delegate, and the setter has to update both.
 */
#include "pane/tokens/TagField.h"

#include "pane/tokens/CustomTokenNotifier.h"

#include "model/tokens/DynamicTagToken.h"
#include "pane/tokens/DynamicTagEditorController.h"
#include "pane/tokens/ExistingTagsToken.h"
#include "pemmet/Logging.h"

#include <QTimer>

using platform::Array;
using platform::ObjectPtr;
using platform::Value;
using DynamicTag = ComVantorel_FerloDynamicTagToken;

namespace {

// Gives null for an element that holds no format token; both callers then leave that element
// alone.
std::shared_ptr<ComVantorel_FerloFormatToken> formatToken(const Value& element)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(element.toObject());
}

// Compares pointers, not contents: two tokens with the same name still count as different.
bool containsIdentical(const QList<ObjectPtr>& tokens, const ObjectPtr& token)
{
    return std::any_of(tokens.cbegin(), tokens.cend(), [&token](const ObjectPtr& t) { return t == token; });
}

} // namespace

ComVantorel_FerloTagField::ComVantorel_FerloTagField(QWidget* parent) : platform::ui::TagField(parent)
{
    delegate_.setEditRequest([this](const ObjectPtr& tag) { editDynamicTag(tag); });
    setDelegate(&delegate_);
}

// The delegate is a member and dies before the base class does, so the base must let go of it
// first.
ComVantorel_FerloTagField::~ComVantorel_FerloTagField() { setDelegate(nullptr); }

// The reverse of setObjectValue: the token for existing tags becomes null again and other elements
// pass through unchanged.
Array ComVantorel_FerloTagField::objectValue() const
{
    Array value;
    for (const Value& element : tagValue())
        value.append(ComVantorel_FerloTagFieldDelegate::isExistingTags(element.toObject()) ? Value() : element);
    return value;
}

void ComVantorel_FerloTagField::setObjectValue(const Array& value)
{
    Array elements;
    for (const Value& element : value) {
        // With the flag off a null vanishes without a substitute: null and "work" become just
        // "work".
        if (element.isNull()) {
            if (usesExistingTagsToken_)
                elements.append(Value(ObjectPtr(ComVantorel_FerloExistingTagsToken::make())));
        } else {
            elements.append(element);
        }
    }
    setTagValue(elements);
}

void ComVantorel_FerloTagField::setUsesExistingTagsToken(bool uses)
{
    usesExistingTagsToken_ = uses;
    delegate_.setUsesExistingTagsToken(uses);
    // The flag must already be off here. The round trip turns the token into null, and
    // setObjectValue then drops that null.
    if (!uses && isShowingExistingTagsToken())
        setObjectValue(objectValue());
}

bool ComVantorel_FerloTagField::isShowingExistingTagsToken() const
{
    for (const Value& element : elements())
        if (ComVantorel_FerloTagFieldDelegate::isExistingTags(element.toObject()))
            return true;
    return false;
}

int ComVantorel_FerloTagField::dynamicTagItemIndex() const
{
    // The condition covers both tests: typed text or a row that is turned off gives -1, otherwise
    // the row is first, at 0.
    return isCompletionFiltered() || !offersDynamicTags_ ? -1 : 0;
}

int ComVantorel_FerloTagField::existingTagsItemIndex() const
{
    if (isCompletionFiltered() || !usesExistingTagsToken_ || isShowingExistingTagsToken())
        return -1;
    // Relies on -1 for an absent row: 0 + 1 puts this row second, and -1 + 1 moves it up to 0.
    return dynamicTagItemIndex() + 1;
}

int ComVantorel_FerloTagField::dividerIndex() const
{
    // Both rows (0 and 1) put the divider at 2; either row alone is at 0 and puts it at 1; with
    // neither, the maximum is -1 and there is no divider.
    const int last = std::max(dynamicTagItemIndex(), existingTagsItemIndex());
    return last < 0 ? -1 : last + 1;
}

QList<platform::ui::TagField::ExtraRow> ComVantorel_FerloTagField::extraCompletionRows() const
{
    // The order of appending must match the index methods, because extraRowChosen compares a
    // chosen row with those indexes.
    QList<ExtraRow> rows;
    if (dynamicTagItemIndex() >= 0)
        rows.append({tr("Dynamic Tag…"), QIcon::fromTheme(QStringLiteral("tag-new")), false});
    if (existingTagsItemIndex() >= 0)
        rows.append({tr("Any Existing Tags"), QIcon::fromTheme(QStringLiteral("tag")), false});
    if (dividerIndex() >= 0)
        rows.append({QString(), QIcon(), true});
    return rows;
}

void ComVantorel_FerloTagField::extraRowChosen(int row)
{
    // The indexes are worked out anew at this moment, so nothing that shifts them may happen
    // between the choice and this call. The divider matches neither test and does nothing.
    if (row == dynamicTagItemIndex())
        addDynamicTag();
    else if (row == existingTagsItemIndex())
        chooseExistingTags();
}

void ComVantorel_FerloTagField::aboutToTokenize(const QString& typed)
{
    // Empty text leaves the token in place, so it goes only when there is a real tag to take its
    // side.
    if (!usesExistingTagsToken_ || typed.isEmpty() || !isShowingExistingTagsToken())
        return;
    Array kept;
    for (const Value& element : elements())
        if (!ComVantorel_FerloTagFieldDelegate::isExistingTags(element.toObject()))
            kept.append(element);
    setElements(kept);
}

void ComVantorel_FerloTagField::chooseExistingTags()
{
    // Replaces the whole content, which keeps this token the only element.
    setElements({Value(ObjectPtr(ComVantorel_FerloExistingTagsToken::make()))});
    // The row for existing tags is absent once its token shows, so the list has to be built again.
    reloadCompletions();
    selectCompletionRow(-1);
}

void ComVantorel_FerloTagField::insertDynamicTag(const ObjectPtr& tag)
{
    if (isShowingExistingTagsToken())
        setElements({Value(tag)});
    else
        insertInPlaceOfTypedText({Value(tag)});
    ensureCursorVisible();
}

void ComVantorel_FerloTagField::addDynamicTag()
{
    // The tag goes into the field before the editor opens, since editDynamicTag turns away a tag
    // the field doesn't hold. The timer's function keeps its own pointer to it, and the timer is
    // dropped if the field is destroyed first.
    const ObjectPtr tag = DynamicTag::initWithName(QString(), QString());
    insertDynamicTag(tag);
    ensureEditor();
    // The choice is still being handled: the editor opens once it is done.
    QTimer::singleShot(0, this, [this, tag] {
        closeCompletions();
        editDynamicTag(tag);
    });
}

ComVantorel_FerloDynamicTagEditorController* ComVantorel_FerloTagField::dynamicTagEditor() const { return editor_; }

void ComVantorel_FerloTagField::setMotionSetting(const platform::ui::MotionSetting* motion)
{
    // Remembered even without an editor, as ensureEditor hands it to one made later.
    motion_ = motion;
    if (editor_)
        editor_->setMotionSetting(motion);
}

void ComVantorel_FerloTagField::ensureEditor()
{
    if (editor_)
        return;
    editor_ = new ComVantorel_FerloDynamicTagEditorController(this);
    editor_->setMotionSetting(motion_);
    // The sources are asked each time the editor calls, so one set after the editor was made still
    // counts. Tokens that aren't format tokens are left out.
    editor_->setCustomTokens([this] {
        QList<ComVantorel_FerloFormatToken::TokenPtr> tokens;
        for (const ObjectPtr& token : customTokens_ ? customTokens_() : TokenList())
            if (const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token))
                tokens.append(format);
        return tokens;
    });
    // The rule's tags come first, then those of this field the rule's source did not list. With A
    // and B from the rule and B and C in the field, the editor gets A, B, C.
    editor_->setRuleDynamicTags([this] {
        TokenList tags = ruleDynamicTags_ ? ruleDynamicTags_() : TokenList();
        for (const ObjectPtr& tag : fieldDynamicTags())
            if (!containsIdentical(tags, tag))
                tags.append(tag);
        return tags;
    });
}

void ComVantorel_FerloTagField::editDynamicTag(const ObjectPtr& tag)
{
    // A menu or timer can ask for a tag that has since left the field, so its presence is checked
    // again here.
    if (!ComVantorel_FerloTagFieldDelegate::isDynamicTag(tag) || stringIndexOfToken(tag) == notFound || !window()) {
        PemmetLog(QStringLiteral("DEBUG: No dynamic tag to edit in the tag field"));
        return;
    }
    ensureEditor();
    closeCompletions();
    // The tag is passed twice: as the object being edited, which returns as the old tag, and as
    // the starting value, in whose place the edited one returns.
    editor_->runForWindow(window(), QVariant::fromValue(tag), QVariant::fromValue(tag), this,
                          [this](platform::ui::Popover*, const QVariant& object, const QVariant& value) {
                              updateDynamicTag(object.value<ObjectPtr>(), value.value<ObjectPtr>());
                              if (hasFocus())
                                  showCompletions();
                          });
}

void ComVantorel_FerloTagField::updateDynamicTag(const ObjectPtr& oldTag, const ObjectPtr& newTag)
{
    // A result that is no dynamic tag, null included, changes nothing and does not take the focus.
    const auto edited = std::dynamic_pointer_cast<DynamicTag>(newTag);
    if (!edited)
        return;
    setFocus(Qt::OtherFocusReason);
    const auto old = std::dynamic_pointer_cast<DynamicTag>(oldTag);
    if (old && stringIndexOfToken(old) != notFound) {
        // The existing object is changed rather than replaced, so whoever else holds this tag sees
        // the edit and later pointer comparisons still find it.
        old->setName(edited->name());
        old->setDisplayValue(edited->displayValue());
        old->setSubTokens(edited->subTokens());
        // Lays the chip out again with its new name.
        setElements(elements());
        emit elementsChanged();
    } else {
        insertDynamicTag(edited);
    }
    selectCompletionRow(-1);
}

// Returns the field's own objects, not copies, in field order. Callers rely on the filter when
// they cast the results statically.
QList<ObjectPtr> ComVantorel_FerloTagField::fieldDynamicTags() const
{
    QList<ObjectPtr> tags;
    for (const Value& element : elements())
        if (ComVantorel_FerloTagFieldDelegate::isDynamicTag(element.toObject()))
            tags.append(element.toObject());
    return tags;
}

void ComVantorel_FerloTagField::observe(ComVantorel_FerloCustomTokenNotifier* notifier)
{
    // Old connections go first, so observing the same notifier again doesn't deliver its notices
    // twice, and null simply ends the observing.
    for (const QMetaObject::Connection& connection : std::as_const(notifierConnections_))
        disconnect(connection);
    notifierConnections_.clear();
    if (!notifier)
        return;
    using Notifier = ComVantorel_FerloCustomTokenNotifier;
    notifierConnections_.append(
        connect(notifier, &Notifier::tokensDeleted, this, &ComVantorel_FerloTagField::customTokensDeleted));
    notifierConnections_.append(
        connect(notifier, &Notifier::tokenModified, this, &ComVantorel_FerloTagField::customTokenModified));
}

void ComVantorel_FerloTagField::customTokensDeleted(const QList<ObjectPtr>& deleted)
{
    const TokenList ruleTokens = customTokens_ ? customTokens_() : TokenList();
    for (const ObjectPtr& object : fieldDynamicTags()) {
        const auto tag = std::static_pointer_cast<DynamicTag>(object);
        const Array subTokens = tag->subTokens();
        Array surviving;
        for (const Value& element : subTokens) {
            const auto token = formatToken(element);
            // Elements that are no format tokens stay. Others go when their source was deleted, or
            // when they are references whose source is not among the rule's tokens; without a
            // token source that list is empty, so references go.
            const bool survives = !token
                || (!containsIdentical(deleted, token->sourceToken())
                    && (!token->isReferencingToken() || containsIdentical(ruleTokens, token->sourceToken())));
            if (survives)
                surviving.append(element);
        }
        // Sub-tokens are only ever filtered out, so equal counts mean nothing changed. This also
        // keeps a tag that was already empty from being marked a second time.
        if (surviving.count() == subTokens.count())
            continue;
        tag->setSubTokens(surviving);
        if (surviving.isEmpty()) {
            // A tag "Year" that loses its last sub-token becomes "Year (empty)". Both parts are
            // filled in by one call, so a "%2" within the name isn't taken for a placeholder.
            const QString name = tr("%1 %2").arg(tag->name(), tr("(empty)"));
            tag->setName(name);
            tag->setDisplayValue(name);
        }
    }
    setElements(elements());
}

void ComVantorel_FerloTagField::customTokenModified(const ObjectPtr& token)
{
    const auto modified = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token);
    if (!modified)
        return;
    for (const ObjectPtr& object : fieldDynamicTags()) {
        const auto tag = std::static_pointer_cast<DynamicTag>(object);
        for (const Value& element : tag->subTokens()) {
            const auto sub = formatToken(element);
            // Matches by the source object, so a sub-token that merely shares the name is not
            // renamed.
            if (sub && sub->sourceToken() == token)
                sub->setName(modified->name());
        }
    }
    setElements(elements());
}
