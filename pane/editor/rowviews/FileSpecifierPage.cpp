/*
 * Shows a file specifier as a folder label beside a pattern field and takes a changed one back
 * from the pattern editor. setSpecifier() replaces the held value, the folder text, the tool tip
 * and the field's tokens together; showFolderText() derives the label from that text and runs
 * again on every resize. The editor is set up once, on the first edit(), from the picker context
 * and quick folders held at that moment, so both must be set before then. Its result goes through
 * setSpecifier() too, and edited() follows only if the specifier differs.
 */
#include "pane/editor/rowviews/FileSpecifierPage.h"

#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/FilenameFormatToken.h"
#include "pane/editor/rowviews/PatternEditorSetup.h"
#include "pane/tokens/AbstractFilePatternEditorController.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

using platform::Value;
using Specifier = ComVantorel_FerloAbstractFileSpecifier;
using Editor = ComVantorel_FerloAbstractFilePatternEditorController;

namespace {

bool sameFolder(const ComVantorel_FerloFolder::Ptr& a, const ComVantorel_FerloFolder::Ptr& b)
{
    // The pointer comparison is reached only when at least one side is null: two missing folders
    // are the same, a missing and a present one are not.
    return a && b ? a->isEqual(*b) : a == b;
}

bool sameSpecifier(const Specifier& a, const Specifier& b)
{
    return sameFolder(a.folder(), b.folder()) && a.tokens().isEqual(b.tokens());
}

QString folderText(const Specifier* specifier)
{
    const ComVantorel_FerloFolder::Ptr folder = specifier ? specifier->folder() : nullptr;
    if (!folder)
        return ComVantorel_FerloFileSpecifierPage::tr("No folder");
    // A folder with an empty path can only be named by its display name.
    return folder->path().isEmpty() ? folder->displayName() : folder->path();
}

constexpr int minimumFolderWidth = 80;

} // namespace

ComVantorel_FerloFileSpecifierPage::ComVantorel_FerloFileSpecifierPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("folderLabel"));
    layout->addWidget(folderLabel_);
    patternField_ = new ComVantorel_FerloTokenField(ComVantorel_FerloFilenameFormatToken::archivedClassName(), this);
    patternField_->setObjectName(QStringLiteral("patternField"));
    // The row shows the value; editing happens in the editor over it.
    patternField_->setClickAction([this] { edit(); });
    layout->addWidget(patternField_, 1);
    // Brings the label, tool tip and field into the state for no specifier, so the page is
    // complete before a value is given.
    setSpecifier(Value());
}

void ComVantorel_FerloFileSpecifierPage::setSpecifier(const Value& held)
{
    // From here on specifier_ is either a file specifier or empty. A value of another type is not
    // kept, and specifier() then returns the empty value.
    specifier_ = held.as<Specifier>() ? held : Value();
    const auto specifier = specifier_.as<Specifier>();
    folderText_ = folderText(specifier.get());
    folderLabel_->setToolTip(folderText_);
    showFolderText();
    patternField_->setElements(specifier ? specifier->tokens() : platform::Array());
    patternField_->sizeToFit();
}

void ComVantorel_FerloFileSpecifierPage::showFolderText()
{
    // A long folder path gives way to the pattern: it takes at most half the
    // row, shortened in the middle so that the folder's own name still shows.
    const int room = std::max(minimumFolderWidth, width() / 2);
    // The suffix is measured and added separately, so the shortening never cuts it off. A page 500
    // pixels wide gives the label 250, of which the path gets what the suffix leaves; one 120 wide
    // gives it the minimum of 80, not 60.
    const QString suffix = QStringLiteral(" /");
    const QFontMetrics metrics = folderLabel_->fontMetrics();
    folderLabel_->setText(
        metrics.elidedText(folderText_, Qt::ElideMiddle, std::max(0, room - metrics.horizontalAdvance(suffix)))
        + suffix);
}

void ComVantorel_FerloFileSpecifierPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showFolderText();
}

QString ComVantorel_FerloFileSpecifierPage::displayText() const
{
    // Takes the whole folder text and not the label's, so the words do not change with the width
    // of the row.
    return folderText_ + QLatin1Char('/') + patternField_->displayText();
}

void ComVantorel_FerloFileSpecifierPage::makeEditor()
{
    editor_ = new Editor(this);
    ComVantorel_FerloPatternEditorSetup::prepare(*editor_, context_, this);
    editor_->setInstructionText(Editor::folderInstruction());
    ComVantorel_FerloFolderPopUpController& folders = editor_->folderPopUpController();
    folders.linkToObjectList(context_.recentFolders);
    folders.setQuickList(quickFolders_);
    folders.setPanelRunner(context_.runPanel);
    folders.setRuleSetSource(context_.ruleSets);
    folders.setPanelParent(context_.window);
    editor_->attachToField(patternField_);
}

void ComVantorel_FerloFileSpecifierPage::edit()
{
    // The method is public as well as the field's click action, so a disabled page has to be
    // turned away here.
    if (!isEnabled())
        return;
    if (!editor_)
        makeEditor();
    // Handed over on every run, since the folder may have been changed after the editor was made.
    editor_->setCurrentFolder(currentFolder_);
    // The editor changes tokens in place (a date token's forms): it works on
    // a copy, so that the row's value changes only when the editor closes.
    const auto stored = specifier_.as<Specifier>();
    // Only the tokens are copied deeply; the copy shares the folder object with the stored
    // specifier. With nothing stored, the editor starts from an empty value.
    const Value start = stored ? Value(platform::ObjectPtr(std::make_shared<Specifier>(
                                     stored->folder(), stored->tokens().deepCopy())))
                               : Value();
    editor_->runForWindow(window(), QVariant(), QVariant::fromValue(start), patternField_,
                          [this](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                              const auto made = Editor::specifierOf(value);
                              const auto before = specifier_.as<Specifier>();
                              // The comparison goes by content because the editor was given a
                              // copy, whose pointer differs even when nothing was changed. Closing
                              // without a change therefore announces no edit, while any specifier
                              // counts as one if none was held before.
                              if (!made || (before && sameSpecifier(*before, *made)))
                                  return;
                              // The new value is in place before edited() is emitted, so a
                              // listener can read it with specifier().
                              setSpecifier(Value(platform::ObjectPtr(made)));
                              emit edited();
                          });
}
