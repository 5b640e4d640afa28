/*
 * Edits a dynamic tag as a name plus a pattern, without touching the tag itself. setObjectValue()
 * remembers the tag and its name and hands deep copies of its sub-tokens to the base editor. The
 * name waits in originalName_ until makeTopView() creates the name field. On the way out,
 * objectValue() settles a free name through validateName() and builds a new tag from the name and
 * the field's elements.
 */
#include "pane/tokens/DynamicTagEditorController.h"

#include "model/tokens/DynamicTagToken.h"
#include "pane/tokens/NumberedName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using platform::ObjectPtr;
using DynamicTag = ComVantorel_FerloDynamicTagToken;

namespace {

// Whether a dynamic tag other than `editing` is named `name`.
bool nameTaken(const QString& name, const QList<ObjectPtr>& tags, const ObjectPtr& editing)
{
    for (const ObjectPtr& object : tags) {
        const auto tag = std::dynamic_pointer_cast<DynamicTag>(object);
        // The edited tag is recognised by pointer, not by name, so a separate object with the same
        // name counts as a clash. Names are compared case-sensitively.
        if (tag && object != editing && tag->name() == name)
            return true;
    }
    return false;
}

} // namespace

ComVantorel_FerloDynamicTagEditorController::ComVantorel_FerloDynamicTagEditorController(QObject* parent)
    : ComVantorel_FerloFilenamePatternEditorController(parent)
{
    // The base constructor ran its own version of this method, since a virtual call there does not
    // reach a derived class, and left ":" excluded. Calling it again here runs the override, which
    // lifts that.
    setAllowsPathSeparator(false);
    setInstructionText(tr("Build the tag's name from text and attributes. Drag or click attributes to insert "
                          "them."));
}

ComVantorel_FerloDynamicTagEditorController::~ComVantorel_FerloDynamicTagEditorController() = default;

void ComVantorel_FerloDynamicTagEditorController::setAllowsPathSeparator(bool allows)
{
    // The base call has to come first: with false it excludes ":", and the line after it clears
    // the set again.
    ComVantorel_FerloFilenamePatternEditorController::setAllowsPathSeparator(allows);
    // A tag's name may hold any character.
    setExcludedCharacters({});
}

QString ComVantorel_FerloDynamicTagEditorController::validName(const QString& typed, bool hasTokens,
                                                               const QList<ObjectPtr>& ruleTags,
                                                               const ObjectPtr& editing)
{
    const QString base = typed.isEmpty() ? tr("unnamed") : typed;
    const QString empty = tr("(empty)");
    QString name = base;
    // An empty name without tokens becomes "unnamed (empty)", while "Work (empty)" stays as typed
    // instead of getting the suffix twice. Both values go into one arg() call, so a "%2" typed in
    // the name stays plain text.
    if (!hasTokens && !name.endsWith(empty))
        name = tr("%1 %2").arg(name, empty);
    return ComVantorel_FerloNumberedName::firstFree(
        name, base, hasTokens ? QString() : empty,
        [&](const QString& candidate) { return nameTaken(candidate, ruleTags, editing); });
}

QString ComVantorel_FerloDynamicTagEditorController::validateName() const
{
    const QString typed = nameField_ ? nameField_->text() : QString();
    const bool hasTokens = editField() && !editField()->elements().isEmpty();
    // With no tag source set the list is empty, so no name counts as taken.
    return validName(typed, hasTokens, ruleDynamicTags_ ? ruleDynamicTags_() : QList<ObjectPtr>(), tag_);
}

QVariant ComVantorel_FerloDynamicTagEditorController::objectValue() const
{
    // Before the view is made there is nothing edited to read, so the tag comes back as it was
    // set, possibly null.
    if (!editField())
        return QVariant::fromValue(tag_);
    const QString name = validateName();
    const auto tag = DynamicTag::initWithName(name, name);
    tag->setSubTokens(editField()->elements());
    return QVariant::fromValue(ObjectPtr(tag));
}

void ComVantorel_FerloDynamicTagEditorController::setObjectValue(const QVariant& value)
{
    const ObjectPtr object = value.value<ObjectPtr>();
    const auto tag = std::dynamic_pointer_cast<DynamicTag>(object);
    tag_ = tag;
    originalName_ = tag ? tag->name() : QString();
    // The editor works on copies: the tag changes only when it closes.
    ComVantorel_FerloFilenamePatternEditorController::setObjectValue(
        QVariant::fromValue(tag ? tag->subTokens().deepCopy() : platform::Array()));
    if (nameField_)
        nameField_->setText(originalName_);
}

QWidget* ComVantorel_FerloDynamicTagEditorController::makeTopView()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Tag name:"), row);
    nameField_ = new QLineEdit(row);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setPlaceholderText(tr("unnamed"));
    nameField_->setText(originalName_);
    label->setBuddy(nameField_);
    layout->addWidget(label);
    layout->addWidget(nameField_, 1);
    return row;
}

QWidget* ComVantorel_FerloDynamicTagEditorController::initialFirstResponder() const
{
    if (nameField_)
        return nameField_;
    return ComVantorel_FerloFilenamePatternEditorController::initialFirstResponder();
}

void ComVantorel_FerloDynamicTagEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    // The caret is moved after the base has prepared the field, so it ends up behind the last
    // element whatever the base did with it.
    ComVantorel_FerloFilenamePatternEditorController::prepForWindow(window, sourceView);
    QTextCursor cursor = editField()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editField()->setTextCursor(cursor);
    pointAtToken(sourceView, tag_);
}
