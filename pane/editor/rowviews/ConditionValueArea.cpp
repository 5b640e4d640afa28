/*
 * Picks, makes and shows the page of controls that fits a condition's value type. showValue() maps
 * the type to a page name, has ensurePage() find or make that page, fills it from the shared state
 * and brings it to the front. Page names double as object names, which is how made pages are found
 * again. Edits travel back through the state and leave as edited(), while shapeChanged() reports
 * that other controls show.
 */
#include "pane/editor/rowviews/ConditionValueArea.h"

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/ValueType.h"
#include "pane/editor/rowviews/ConditionAmountPage.h"
#include "pane/editor/rowviews/ConditionColorPage.h"
#include "pane/editor/rowviews/ConditionDatePage.h"
#include "pane/editor/rowviews/ConditionDisplayPage.h"
#include "pane/editor/rowviews/ConditionKindPage.h"
#include "pane/editor/rowviews/ConditionListPage.h"
#include "pane/editor/rowviews/ConditionNumberPage.h"
#include "pane/editor/rowviews/ConditionRankingPage.h"
#include "pane/editor/rowviews/ConditionRecurrencePage.h"
#include "pane/editor/rowviews/ConditionTagsPage.h"
#include "pane/editor/rowviews/ConditionTextPage.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/tokens/TokenField.h"
#include "platform/ui/SharedWidthComboBox.h"

#include <QHash>

#include <functional>

using ValueType = ComVantorel_FerloValueType;
using State = ComVantorel_FerloCriteriaValueState;
using Page = ComVantorel_FerloConditionValuePage;

namespace {

// These three pages do not come from newPage(), so their names are kept here; makePage() sets them
// as object names.
const QString nonePage = QStringLiteral("None");
const QString scriptPageName = QStringLiteral("Script");
const QString patternPageName = QStringLiteral("Pattern");

// Two checks come before the table, so a type listed there can still end on the script or display
// page.
QString pageForValueType(const QString& type)
{
    static const QHash<QString, QString> pages{
        {QString(ValueType::string), ComVantorel_FerloConditionTextPage::name},
        {QString(ValueType::number), ComVantorel_FerloConditionNumberPage::name},
        {QString(ValueType::array), ComVantorel_FerloConditionListPage::name},
        {QString(ValueType::timeInterval), ComVantorel_FerloConditionAmountPage::durationName},
        {QString(ValueType::bytes), ComVantorel_FerloConditionAmountPage::sizeName},
        {QString(ValueType::date), ComVantorel_FerloConditionDatePage::name},
        {QString(ValueType::color), ComVantorel_FerloConditionColorPage::name},
        {QString(ValueType::ranking), ComVantorel_FerloConditionRankingPage::name},
        {QString(ValueType::kind), ComVantorel_FerloConditionKindPage::name},
        {QString(ValueType::tags), ComVantorel_FerloConditionTagsPage::name},
        {QString(ValueType::recurrence), ComVantorel_FerloConditionRecurrencePage::name},
        {QString(ValueType::pattern), patternPageName},
    };
    // Must stay ahead of the isScript() test below, which would otherwise send a script type that
    // has an editor to the read-only display page.
    if (State::heldScriptValueTypes.contains(type))
        return scriptPageName;
    if (ComVantorel_FerloSimpleCriteriaController::pendingEditorValueTypes.contains(type) || ValueType::isScript(type))
        return ComVantorel_FerloConditionDisplayPage::name;
    // A type missing from the table, such as "boolean", gets the empty page instead of an error.
    return pages.value(type, nonePage);
}

// The pages made by their own classes, by name.
Page* newPage(const QString& name, State& state, QWidget* parent)
{
    using Amount = ComVantorel_FerloConditionAmountPage;
    // Each maker takes state and parent as arguments and captures nothing, so one table made at
    // the first call serves all areas. Both amount pages come from one class and differ by their
    // kind.
    static const QHash<QString, std::function<Page*(State&, QWidget*)>> makers{
        {ComVantorel_FerloConditionTextPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionTextPage(s, p); }},
        {ComVantorel_FerloConditionNumberPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionNumberPage(s, p); }},
        {ComVantorel_FerloConditionListPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionListPage(s, p); }},
        {Amount::durationName, [](State& s, QWidget* p) { return new Amount(Amount::Kind::duration, s, p); }},
        {Amount::sizeName, [](State& s, QWidget* p) { return new Amount(Amount::Kind::size, s, p); }},
        {ComVantorel_FerloConditionDatePage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionDatePage(s, p); }},
        {ComVantorel_FerloConditionColorPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionColorPage(s, p); }},
        {ComVantorel_FerloConditionRankingPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionRankingPage(s, p); }},
        {ComVantorel_FerloConditionDisplayPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionDisplayPage(s, p); }},
        {ComVantorel_FerloConditionKindPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionKindPage(s, p); }},
        {ComVantorel_FerloConditionRecurrencePage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionRecurrencePage(s, p); }},
        {ComVantorel_FerloConditionTagsPage::name,
         [](State& s, QWidget* p) { return new ComVantorel_FerloConditionTagsPage(s, p); }},
    };
    const auto maker = makers.constFind(name);
    // Null tells makePage() to try the pages it builds itself.
    return maker == makers.cend() ? nullptr : maker.value()(state, parent);
}

} // namespace

ComVantorel_FerloConditionValueArea::ComVantorel_FerloConditionValueArea(State& state, QWidget* parent)
    : QStackedWidget(parent), state_(state)
{
    pickerContext_.kinds = nullptr;
}

template <typename PageClass>
PageClass* ComVantorel_FerloConditionValueArea::page() const
{
    // Finds a page by class among the direct children, so no pointer per page is needed. The class
    // must be unique to one page: the duration and size pages share theirs and are looked up by
    // name instead.
    return findChild<PageClass*>(QString(), Qt::FindDirectChildrenOnly);
}

// A sheet holds hundreds of rows, each showing one page: the others are
// made the first time they show, so opening a large rule stays quick.
QWidget* ComVantorel_FerloConditionValueArea::ensurePage(const QString& name)
{
    // A page whose object name differed from its page name would not be found here and would be
    // made again at each call.
    if (QWidget* made = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
        return made;
    QWidget* made = makePage(name);
    if (made) {
        // An empty stack makes the first widget it gets the current one, so the first page is
        // current before showPage() runs.
        addWidget(made);
        // The row title may have been set before this page existed, so its controls are named now.
        nameControls();
    }
    return made;
}

QWidget* ComVantorel_FerloConditionValueArea::makePage(const QString& name)
{
    if (Page* made = newPage(name, state_, this)) {
        // The page gets the current context before anything is shown in it, since
        // setPickerContext() reaches only pages that are already made.
        made->setPickerContext(pickerContext_);
        connect(made, &Page::edited, this, &ComVantorel_FerloConditionValueArea::edited);
        connect(made, &Page::shapeChanged, this, &ComVantorel_FerloConditionValueArea::shapeChanged);
        return made;
    }
    if (name == nonePage) {
        // A bare widget gives the stack something to show, so that the former page's controls
        // disappear for a type without a value.
        auto* none = new QWidget(this);
        none->setObjectName(nonePage);
        return none;
    }
    if (name == patternPageName) {
        patternPage_ = new ComVantorel_FerloPatternValuePage(state_, this);
        patternPage_->setObjectName(patternPageName);
        // Goes through announce(), not straight to edited(), so that signals sent while
        // showValue() fills the page are dropped.
        connect(patternPage_, &ComVantorel_FerloPatternValuePage::edited, this,
                &ComVantorel_FerloConditionValueArea::announce);
        return patternPage_;
    }
    if (name == scriptPageName) {
        scriptPage_ = new ComVantorel_FerloScriptValuePage(this);
        scriptPage_->setObjectName(scriptPageName);
        scriptPage_->setPickerContext(pickerContext_);
        connect(scriptPage_, &ComVantorel_FerloScriptValuePage::edited, this, [this] {
            // The state is updated before the announcement, so whoever handles edited() reads the
            // new script. While the page is being filled the state is still written, but nothing
            // is announced.
            state_.script = scriptPage_->scriptValue();
            announce();
        });
        return scriptPage_;
    }
    return nullptr;
}

void ComVantorel_FerloConditionValueArea::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    pickerContext_ = context;
    // Hidden pages are included, so they have the new context when they show again.
    for (Page* made : findChildren<Page*>(QString(), Qt::FindDirectChildrenOnly))
        made->setPickerContext(context);
    if (scriptPage_)
        scriptPage_->setPickerContext(context);
    if (patternPage_)
        patternPage_->setPickerContext(context);
    // The kind pop-up lists kinds from the context, so a visible kind page is filled again. The
    // value type stays the same, so this does not emit shapeChanged().
    if (pageName() == ComVantorel_FerloConditionKindPage::name)
        showValue(context_);
}

void ComVantorel_FerloConditionValueArea::announce()
{
    if (!filling_)
        emit edited();
}

void ComVantorel_FerloConditionValueArea::showValue(const State::Context& context)
{
    // Compared before context_ is overwritten; afterwards the two types would always be equal.
    const bool sameType = context.valueType == context_.valueType;
    context_ = context;
    const QString name = pageForValueType(context.valueType);
    QWidget* shown = ensurePage(name);
    // Set before any page is filled and cleared before showPage(), so that announce() stays silent
    // for the filling alone.
    filling_ = true;
    if (auto* made = qobject_cast<Page*>(shown)) {
        made->showValue(context);
    } else if (name == scriptPageName) {
        scriptPage_->showScript(context_.valueType, true, state_.script);
        // A new row holds what its pop-up shows: the embedded script.
        state_.script = scriptPage_->scriptValue();
    } else if (name == patternPageName) {
        // makePage() gives the pattern page no picker context, so it is handed over here, before
        // the value is shown.
        patternPage_->setPickerContext(pickerContext_);
        patternPage_->showValue(context_);
    }
    filling_ = false;
    // Read after ensurePage(), so for the very first page this is already the new page. showPage()
    // then changes nothing, and the check at the end reports the shape if the type is new. When
    // one made page replaces another, showPage() reports it and the check stays quiet, so
    // shapeChanged() is not sent twice from here.
    const QWidget* former = currentWidget();
    showPage(name);
    // One page may show other controls for another value type (a shell
    // script's pop-up or a JavaScript's): they take their place in Tab's
    // order as a new page's do.
    if (currentWidget() == former && !sameType)
        emit shapeChanged();
}

void ComVantorel_FerloConditionValueArea::showPage(const QString& name)
{
    QWidget* shown = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    // Showing the current page again is no change of shape, so nothing is emitted.
    if (!shown || shown == currentWidget())
        return;
    setCurrentWidget(shown);
    // The size hints follow the current page, so the surrounding layout must be told to ask for
    // them again.
    updateGeometry();
    emit shapeChanged();
}

QString ComVantorel_FerloConditionValueArea::pageName() const
{
    // Empty until the first page is made.
    return currentWidget() ? currentWidget()->objectName() : QString();
}

void ComVantorel_FerloConditionValueArea::customTokensChanged()
{
    // A hidden date page can be skipped, because showValue() hands it the state again before it
    // comes to the front.
    if (auto* date = page<ComVantorel_FerloConditionDatePage>(); date && date == currentWidget())
        date->customTokensChanged();
}

QString ComVantorel_FerloConditionValueArea::valueText() const
{
    // Covers the pages with the common base class. The pattern and script pages are handled
    // through their own pointers, and the empty page falls through to an empty text.
    if (const auto* shown = qobject_cast<const Page*>(currentWidget()))
        return shown->valueText();
    if (patternPage_ && currentWidget() == patternPage_)
        return patternPage_->field()->displayText();
    if (scriptPage_ && currentWidget() == scriptPage_)
        return scriptPage_->valueText();
    return QString();
}

void ComVantorel_FerloConditionValueArea::setRowTitle(const QString& rowTitle)
{
    rowTitle_ = rowTitle;
    nameControls();
}

// Pages not made yet have no controls to name: each is named when made.
void ComVantorel_FerloConditionValueArea::nameControls()
{
    for (Page* made : findChildren<Page*>(QString(), Qt::FindDirectChildrenOnly))
        made->nameControls(rowTitle_);
    if (scriptPage_)
        scriptPage_->setRowTitle(rowTitle_);
    // The pattern page is named through its field, with the title put after the word "Value": a
    // row titled "Name matches" gives "Value: Name matches".
    if (patternPage_)
        patternPage_->field()->setAccessibleName(tr("%1: %2").arg(tr("Value"), rowTitle_));
}

QSize ComVantorel_FerloConditionValueArea::sizeHint() const
{
    // QStackedWidget's own hint makes room for its largest page, so a row that once showed a tall
    // page would stay tall. Asking the current page alone lets the row shrink again; the stack's
    // own hint serves while there is no page.
    return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint();
}

QSize ComVantorel_FerloConditionValueArea::minimumSizeHint() const
{
    // The minimum must follow the current page too, or a larger hidden page would still keep the
    // row from shrinking.
    return currentWidget() ? currentWidget()->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}

// ---- The controls of the pages, once made --------------------------------------------

namespace {

// A control of `page` (null while the page is not made).
template <typename PageClass, typename Control>
Control* controlOf(const PageClass* page, Control* (PageClass::*control)() const)
{
    // Takes the getter as a member pointer, so the accessors below share one null check: before
    // the text page is made, stringField() returns null and field() is not called. Asking for a
    // control does not make its page.
    return page ? (page->*control)() : nullptr;
}

} // namespace

QLineEdit* ComVantorel_FerloConditionValueArea::stringField() const
{
    return controlOf(page<ComVantorel_FerloConditionTextPage>(), &ComVantorel_FerloConditionTextPage::field);
}

QLineEdit* ComVantorel_FerloConditionValueArea::numberField() const
{
    return controlOf(page<ComVantorel_FerloConditionNumberPage>(), &ComVantorel_FerloConditionNumberPage::field);
}

QComboBox* ComVantorel_FerloConditionValueArea::listPopUp() const
{
    return controlOf(page<ComVantorel_FerloConditionListPage>(), &ComVantorel_FerloConditionListPage::popUp);
}

QComboBox* ComVantorel_FerloConditionValueArea::datePopUp() const
{
    return controlOf(page<ComVantorel_FerloConditionDatePage>(), &ComVantorel_FerloConditionDatePage::popUp);
}

QDateTimeEdit* ComVantorel_FerloConditionValueArea::datePicker() const
{
    return controlOf(page<ComVantorel_FerloConditionDatePage>(), &ComVantorel_FerloConditionDatePage::picker);
}

platform::ui::ColorLabelPicker* ComVantorel_FerloConditionValueArea::colorPicker() const
{
    return controlOf(page<ComVantorel_FerloConditionColorPage>(), &ComVantorel_FerloConditionColorPage::picker);
}

QComboBox* ComVantorel_FerloConditionValueArea::rankingPopUp() const
{
    return controlOf(page<ComVantorel_FerloConditionRankingPage>(), &ComVantorel_FerloConditionRankingPage::popUp);
}

QSpinBox* ComVantorel_FerloConditionValueArea::rankingCountField() const
{
    // Count and direction belong to the same page, so this and rankingPopUp() are either both null
    // or both set.
    return controlOf(page<ComVantorel_FerloConditionRankingPage>(), &ComVantorel_FerloConditionRankingPage::countField);
}

platform::ui::ValueDisplay* ComVantorel_FerloConditionValueArea::valueDisplay() const
{
    return controlOf(page<ComVantorel_FerloConditionDisplayPage>(), &ComVantorel_FerloConditionDisplayPage::display);
}

QComboBox* ComVantorel_FerloConditionValueArea::kindPopUp() const
{
    return controlOf(page<ComVantorel_FerloConditionKindPage>(), &ComVantorel_FerloConditionKindPage::popUp);
}

ComVantorel_FerloSpotlightKindPopUpController* ComVantorel_FerloConditionValueArea::kindPicker() const
{
    return controlOf(page<ComVantorel_FerloConditionKindPage>(), &ComVantorel_FerloConditionKindPage::picker);
}

QToolButton* ComVantorel_FerloConditionValueArea::recurrencePopUp() const
{
    return controlOf(page<ComVantorel_FerloConditionRecurrencePage>(), &ComVantorel_FerloConditionRecurrencePage::popUp);
}

QTimeEdit* ComVantorel_FerloConditionValueArea::recurrenceTimePicker() const
{
    return controlOf(page<ComVantorel_FerloConditionRecurrencePage>(), &ComVantorel_FerloConditionRecurrencePage::timePicker);
}

ComVantorel_FerloRecurrenceEditorController* ComVantorel_FerloConditionValueArea::recurrenceEditor() const
{
    // Null in two cases: the page is not made, or it is made but has not been filled, since the
    // page creates its editor in fill().
    return controlOf(page<ComVantorel_FerloConditionRecurrencePage>(), &ComVantorel_FerloConditionRecurrencePage::editor);
}

ComVantorel_FerloRowTagField* ComVantorel_FerloConditionValueArea::tagField() const
{
    return controlOf(page<ComVantorel_FerloConditionTagsPage>(), &ComVantorel_FerloConditionTagsPage::field);
}

ComVantorel_FerloUnitField* ComVantorel_FerloConditionValueArea::durationField() const
{
    using Amount = ComVantorel_FerloConditionAmountPage;
    // Looked up by name, because a search by class could return the size page.
    return controlOf(findChild<Amount*>(Amount::durationName, Qt::FindDirectChildrenOnly), &Amount::field);
}

ComVantorel_FerloUnitField* ComVantorel_FerloConditionValueArea::sizeField() const
{
    using Amount = ComVantorel_FerloConditionAmountPage;
    // A row that has shown only a duration gives null here, although a page of the same class
    // exists.
    return controlOf(findChild<Amount*>(Amount::sizeName, Qt::FindDirectChildrenOnly), &Amount::field);
}
