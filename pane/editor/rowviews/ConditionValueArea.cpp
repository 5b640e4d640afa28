#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rows/ValueType.h"

#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/tokens/TokenField.h"

#include "pane/common/pickers/PopUpButtonBinding.h"
#include "pane/common/pickers/SpotlightKindPopUpController.h"
#include "pane/editor/recurrence/RecurrenceEditorController.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/common/fields/UnitField.h"

#include "model/rules/ConditionTokens.h"
#include "pemmet/Measurement.h"
#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/LineEditCompleter.h"
#include "platform/ui/SharedWidthComboBox.h"
#include "platform/ui/ValueDisplay.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using ValueType = ComVantorel_FerloValueType;

using platform::Value;
using State = ComVantorel_FerloCriteriaValueState;
using Menus = ComVantorel_FerloConditionMenus;
using Adapter = platform::ui::ComboBoxMenuAdapter;
using UnitPtr = ComVantorel_FerloUnitField::UnitPtr;

namespace {

const QString stringPage = QStringLiteral("String Field");
const QString scriptPageName = QStringLiteral("Script");
const QString numberPage = QStringLiteral("Number Field");
const QString nonePage = QStringLiteral("None");
const QString listPage = QStringLiteral("PopUp");
const QString durationPage = QStringLiteral("Duration");
const QString sizePage = QStringLiteral("Size");
const QString datePage = QStringLiteral("Date");
const QString colorPage = QStringLiteral("Color");
const QString rankingPage = QStringLiteral("Combo");
const QString displayPage = QStringLiteral("Display");
const QString recurrencePage = QStringLiteral("Recurrence");
const QString kindPage = QStringLiteral("Kind");
const QString tagsPage = QStringLiteral("Tags");
const QString patternPageName = QStringLiteral("Pattern");

constexpr int largestCount = 999999;
// Room for a number of this many digits.
constexpr int numberDigits = 14;
constexpr double wholeTolerance = 1e-9;

QString pageForValueType(const QString& type)
{
    static const QHash<QString, QString> pages{
        {QString(ValueType::string), stringPage},          {QString(ValueType::number), numberPage},
        {QString(ValueType::array), listPage},             {QString(ValueType::timeInterval), durationPage},
        {QString(ValueType::bytes), sizePage},             {QString(ValueType::date), datePage},
        {QString(ValueType::color), colorPage},            {QString(ValueType::ranking), rankingPage},
        {QString(ValueType::kind), kindPage},           {QString(ValueType::tags), tagsPage},
        {QString(ValueType::recurrence), recurrencePage}, {QString(ValueType::pattern), patternPageName},
    };
    if (State::scriptValueTypes.contains(type))
        return scriptPageName;
    if (ComVantorel_FerloSimpleCriteriaController::pendingEditorValueTypes.contains(type)
        || ComVantorel_FerloSimpleCriteriaController::scriptValueTypes.contains(type))
        return displayPage;
    return pages.value(type, nonePage);
}

// Minutes to years, as the age fields of the settings window offer them.
std::vector<UnitPtr> durationUnits()
{
    return ComVantorel_FerloUnitField::timeUnits(1, 6);
}

std::vector<UnitPtr> sizeUnits()
{
    const auto& all = ComVantorel_PemmetUnit::dataCapacityUnits();
    return {all.begin(), all.begin() + 4};
}

// The largest unit that holds `canonical` a whole number of times, so
// that 7200 seconds read "2 hours" and 90 seconds "1.5 minutes".
std::shared_ptr<ComVantorel_PemmetMeasurement> measurementFor(double canonical, const std::vector<UnitPtr>& units)
{
    UnitPtr chosen = units.front();
    for (const UnitPtr& unit : units) {
        const double amount = canonical / unit->scale();
        if (amount >= 1 && std::abs(amount - std::round(amount)) < wholeTolerance)
            chosen = unit;
    }
    return std::make_shared<ComVantorel_PemmetMeasurement>(canonical / chosen->scale(), chosen);
}

Value numberValue(double number)
{
    if (std::abs(number - std::round(number)) < wholeTolerance && std::abs(number) < 9e15)
        return Value(qint64(std::llround(number)));
    return Value(number);
}

QString numberText(const Value& number)
{
    if (number.isInteger())
        return QString::number(number.toInteger());
    if (number.isReal())
        return QLocale().toString(number.toReal(), 'g', QLocale::FloatingPointShortest);
    return QString();
}

QDateTime dateTimeOf(const platform::Date& date)
{
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround((date.timeIntervalSinceReferenceDate() + platform::Date::unixEpochOffset) * 1000)));
}

platform::Date dateOf(const QDateTime& dateTime)
{
    return platform::Date::fromUnixTime(double(dateTime.toSecsSinceEpoch()));
}

} // namespace

ComVantorel_FerloConditionValueArea::ComVantorel_FerloConditionValueArea(State& state, QWidget* parent)
    : QStackedWidget(parent), state_(state)
{
}

// A sheet holds hundreds of rows, each showing one page: the others are
// made the first time they show, so opening a large rule stays quick.
QWidget* ComVantorel_FerloConditionValueArea::ensurePage(const QString& name)
{
    using Area = ComVantorel_FerloConditionValueArea;
    static const QHash<QString, void (Area::*)()> builders{
        {nonePage, &Area::buildNonePage},         {stringPage, &Area::buildStringPage},
        {numberPage, &Area::buildNumberPage},     {listPage, &Area::buildListPage},
        {durationPage, &Area::buildDurationPage}, {sizePage, &Area::buildSizePage},
        {datePage, &Area::buildDatePage},         {colorPage, &Area::buildColorPage},
        {rankingPage, &Area::buildRankingPage},   {displayPage, &Area::buildDisplayPage},
        {kindPage, &Area::buildKindPage},         {recurrencePage, &Area::buildRecurrencePage},
        {tagsPage, &Area::buildTagsPage},         {patternPageName, &Area::buildPatternPage},
        {scriptPageName, &Area::buildScriptPage},
    };
    if (QWidget* page = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
        return page;
    const auto builder = builders.constFind(name);
    if (builder == builders.cend())
        return nullptr;
    (this->*builder.value())();
    nameControls();
    return findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* ComVantorel_FerloConditionValueArea::makePage(const QString& name, const QList<QWidget*>& controls, bool fills)
{
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* control : controls)
        layout->addWidget(control, fills ? 1 : 0);
    // Pop-ups and small fields keep their own width; text takes the room.
    if (!fills)
        layout->addStretch(1);
    addWidget(page);
    return page;
}

void ComVantorel_FerloConditionValueArea::buildNonePage()
{
    makePage(nonePage, {}, false);
}

void ComVantorel_FerloConditionValueArea::buildStringPage()
{
    stringField_ = new QLineEdit();
    makePage(stringPage, {stringField_}, true);
    connect(stringField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.text = text;
        announce();
    });
    new platform::ui::LineEditCompleter(stringField_, [this](const QString& prefix, auto answer) {
        if (pickerContext_.completeValue)
            pickerContext_.completeValue(context_.attributeKey, prefix, std::move(answer));
    });
    connect(stringField_, &QLineEdit::editingFinished, this, [this] {
        if (pickerContext_.rememberValueWords)
            pickerContext_.rememberValueWords(stringField_->text());
    });
}

void ComVantorel_FerloConditionValueArea::buildNumberPage()
{
    numberField_ = new QLineEdit();
    numberField_->setMaximumWidth(numberField_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * numberDigits);
    makePage(numberPage, {numberField_}, false);
    connect(numberField_, &QLineEdit::textChanged, this, &ComVantorel_FerloConditionValueArea::readNumber);
}

void ComVantorel_FerloConditionValueArea::buildListPage()
{
    listPopUp_ = new QComboBox();
    makePage(listPage, {listPopUp_}, false);
    connect(listPopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionValueArea::readListIndex);
}

void ComVantorel_FerloConditionValueArea::buildDurationPage()
{
    durationField_ = new ComVantorel_FerloUnitField(durationUnits(), QString());
    makePage(durationPage, {durationField_}, false);
    connectAmount(*durationField_, false);
}

void ComVantorel_FerloConditionValueArea::buildSizePage()
{
    sizeField_ = new ComVantorel_FerloUnitField(sizeUnits(), QString());
    makePage(sizePage, {sizeField_}, false);
    connectAmount(*sizeField_, true);
}

void ComVantorel_FerloConditionValueArea::connectAmount(ComVantorel_FerloUnitField& field, bool sizes)
{
    const auto read = [this, &field, sizes] { readAmount(field, sizes); };
    connect(&field, &ComVantorel_FerloUnitField::measurementChanged, this, read);
    connect(field.amountField(), &QDoubleSpinBox::valueChanged, this, read);
    connect(field.unitPopUp(), &QComboBox::currentIndexChanged, this, read);
}

void ComVantorel_FerloConditionValueArea::buildDatePage()
{
    datePopUp_ = new platform::ui::SharedWidthComboBox();
    datePicker_ = new QDateTimeEdit();
    datePicker_->setCalendarPopup(true);
    makePage(datePage, {datePopUp_, datePicker_}, false);
    connect(datePopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionValueArea::readDateChoice);
    // Rows move and appear without a token notice: the tokens of the rows
    // above are read again when the list is looked at.
    connect(datePopUp_, &platform::ui::SharedWidthComboBox::aboutToChoose, this,
            &ComVantorel_FerloConditionValueArea::fillDatePopUp);
    connect(datePicker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dateTime) {
        state_.date = dateOf(dateTime);
        announce();
    });
}

void ComVantorel_FerloConditionValueArea::buildColorPage()
{
    colorPicker_ = new platform::ui::ColorLabelPicker();
    makePage(colorPage, {colorPicker_}, false);
    connect(colorPicker_, &platform::ui::ColorLabelPicker::valueChanged, this, [this](int label) {
        state_.color = Value(label);
        announce();
    });
}

void ComVantorel_FerloConditionValueArea::buildRankingPage()
{
    // "among the 5 largest": the count reads before the direction.
    rankingCount_ = new QSpinBox();
    rankingCount_->setRange(1, largestCount);
    rankingPopUp_ = new QComboBox();
    makePage(rankingPage, {rankingCount_, rankingPopUp_}, false);
    connect(rankingPopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionValueArea::readRanking);
    connect(rankingCount_, &QSpinBox::valueChanged, this, &ComVantorel_FerloConditionValueArea::readRanking);
}

void ComVantorel_FerloConditionValueArea::buildDisplayPage()
{
    display_ = new platform::ui::ValueDisplay();
    makePage(displayPage, {display_}, true);
}

void ComVantorel_FerloConditionValueArea::buildRecurrencePage()
{
    recurrencePopUp_ = new QToolButton();
    recurrencePopUp_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    recurrencePopUp_->setPopupMode(QToolButton::InstantPopup);
    recurrenceTimePicker_ = new QTimeEdit();
    makePage(recurrencePage, {recurrencePopUp_, recurrenceTimePicker_}, false);
}

void ComVantorel_FerloConditionValueArea::buildKindPage()
{
    using KindPopUp = ComVantorel_FerloSpotlightKindPopUpController;
    // The sheet's picker as it is when "Other…" is chosen.
    kindPicker_ = new KindPopUp(
        [this](const std::function<void(const std::optional<QString>&)>& done) {
            if (!kindPickerPanel_) {
                done(std::nullopt);
                return;
            }
            KindPopUp::pickerChooser(*kindPickerPanel_, kindPopUp_)(done);
        },
        this);
    if (kinds_)
        kindPicker_->linkToObjectList(kinds_);
    kindPopUp_ = new QComboBox();
    kindPopUp_->setMaxVisibleItems(20);
    makePage(kindPage, {kindPopUp_}, false);
    new ComVantorel_FerloPopUpButtonBinding(*kindPicker_, *kindPopUp_);
    connect(kindPicker_, &KindPopUp::valueChosen, this, [this] {
        state_.kind = kindPicker_->objectValue();
        announce();
    });
}

void ComVantorel_FerloConditionValueArea::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    kinds_ = context.kinds;
    kindPickerPanel_ = context.kindPicker;
    pickerContext_ = context;
    if (kindPicker_)
        kindPicker_->linkToObjectList(kinds_);
    if (scriptPage_)
        scriptPage_->setPickerContext(context);
    if (patternPage_)
        patternPage_->setPickerContext(context);
    if (pageName() == kindPage)
        showValue(context_);
}

void ComVantorel_FerloConditionValueArea::announce()
{
    if (!filling_)
        emit edited();
}

void ComVantorel_FerloConditionValueArea::showValue(const State::Context& context)
{
    context_ = context;
    const QString page = pageForValueType(context.valueType);
    ensurePage(page);
    filling_ = true;
    if (page == stringPage) {
        stringField_->setText(state_.text);
    } else if (page == numberPage) {
        numberField_->setText(numberText(state_.number));
    } else if (page == listPage) {
        Adapter::fill(*listPopUp_, Menus::listMenu(context), state_.listIndex ? QVariant(*state_.listIndex) : QVariant());
        readListIndex();
    } else if (page == durationPage || page == sizePage) {
        showAmount(page == sizePage ? *sizeField_ : *durationField_, page == sizePage);
    } else if (page == datePage) {
        showDate();
    } else if (page == colorPage) {
        colorPicker_->setValue(int(state_.color.toInteger()));
        state_.color = Value(colorPicker_->value());
    } else if (page == rankingPage) {
        Adapter::fill(*rankingPopUp_, Menus::rankingMenu(context), state_.rankingTag);
        rankingCount_->setValue(int(std::clamp<qint64>(state_.rankingCount, 1, largestCount)));
        readRanking();
    } else if (page == displayPage) {
        showDisplay();
    } else if (page == kindPage) {
        showKind();
    } else if (page == tagsPage) {
        showTags();
    } else if (page == recurrencePage) {
        showRecurrence();
    } else if (page == scriptPageName) {
        showScript();
    } else if (page == patternPageName) {
        showPattern();
    }
    filling_ = false;
    showPage(page);
}

void ComVantorel_FerloConditionValueArea::showPage(const QString& name)
{
    QWidget* page = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (!page || page == currentWidget())
        return;
    setCurrentWidget(page);
    updateGeometry();
    emit shapeChanged();
}

QString ComVantorel_FerloConditionValueArea::pageName() const
{
    return currentWidget() ? currentWidget()->objectName() : QString();
}

void ComVantorel_FerloConditionValueArea::showAmount(ComVantorel_FerloUnitField& field, bool sizes)
{
    const double canonical = std::max(0.0, state_.amount.toReal());
    const auto measurement = measurementFor(canonical, sizes ? sizeUnits() : durationUnits());
    field.setMeasurement(measurement);
    if (sizes) {
        // The shared field counts from 1; a size condition may compare with 0.
        field.amountField()->setMinimum(0);
        field.amountField()->setValue(measurement->amount());
    }
    readAmount(field, sizes);
}

void ComVantorel_FerloConditionValueArea::readAmount(ComVantorel_FerloUnitField& field, bool sizes)
{
    if (sizes)
        field.amountField()->setMinimum(0);
    const std::optional<double> canonical = field.measurement()->canonicalValue();
    if (canonical)
        state_.amount = numberValue(*canonical);
    announce();
}

void ComVantorel_FerloConditionValueArea::readListIndex()
{
    const std::optional<QVariant> index = Adapter::selectedValue(*listPopUp_);
    state_.listIndex = index ? std::optional<qsizetype>(index->toLongLong()) : std::nullopt;
    announce();
}

void ComVantorel_FerloConditionValueArea::readNumber()
{
    const QString text = numberField_->text().trimmed();
    bool ok = false;
    double number = QLocale().toDouble(text, &ok);
    if (!ok)
        number = QLocale::c().toDouble(text, &ok);
    state_.number = ok && std::isfinite(number) ? numberValue(number) : Value();
    announce();
}

void ComVantorel_FerloConditionValueArea::showDate()
{
    fillDatePopUp();
    // A new date starts at the present minute, as the picker shows it.
    if (state_.date.timeIntervalSinceReferenceDate() == 0) {
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute()));
        state_.date = dateOf(now);
    }
    datePicker_->setDateTime(dateTimeOf(state_.date));
    state_.date = dateOf(datePicker_->dateTime());
    readDateChoice();
}

void ComVantorel_FerloConditionValueArea::customTokensChanged()
{
    if (datePopUp_ && pageName() == datePage)
        fillDatePopUp();
}

void ComVantorel_FerloConditionValueArea::fillDatePopUp()
{
    const bool wasFilling = std::exchange(filling_, true);
    const QList<platform::ObjectPtr> tokensBefore
        = pickerContext_.customTokensBefore ? pickerContext_.customTokensBefore(this) : QList<platform::ObjectPtr>();
    Adapter::fill(*datePopUp_, Menus::dateMenu(context_, state_, tokensBefore), Menus::dateValue(state_));
    filling_ = wasFilling;
}

void ComVantorel_FerloConditionValueArea::readDateChoice()
{
    const QVariant selected = Adapter::selectedValue(*datePopUp_).value_or(QVariant());
    const QString choice = selected.toString();
    if (const platform::ObjectPtr token = Menus::tokenOfValue(selected)) {
        // The token picked again keeps the proxy the rule was read with.
        if (state_.dateChoice != State::DateChoice::customToken || Menus::dateTokenRoot(state_) != token)
            state_.dateToken = Value(ComVantorel_FerloConditionTokens::tokenForPredicates(token));
        state_.dateChoice = State::DateChoice::customToken;
    } else if (choice == Menus::specificDateValue) {
        state_.dateChoice = State::DateChoice::specificDate;
    } else if (choice == Menus::customTokenDateValue) {
        state_.dateChoice = State::DateChoice::customToken;
    } else if (!choice.isEmpty()) {
        state_.dateChoice = State::DateChoice::keyPath;
        state_.dateKeyPath = choice;
    }
    updateDatePicker();
    announce();
}

void ComVantorel_FerloConditionValueArea::updateDatePicker()
{
    const bool specific = state_.dateChoice == State::DateChoice::specificDate;
    if (!datePicker_->isHidden() == specific)
        return;
    datePicker_->setVisible(specific);
    if (specific && !filling_)
        datePicker_->setFocus(Qt::OtherFocusReason);
    emit shapeChanged();
}

void ComVantorel_FerloConditionValueArea::readRanking()
{
    const std::optional<QVariant> tag = Adapter::selectedValue(*rankingPopUp_);
    state_.rankingTag = tag ? tag->toInt() : 1;
    state_.rankingCount = rankingCount_->value();
    announce();
}

// The pop-up always shows a kind (the first for a new row): the row stores it.
void ComVantorel_FerloConditionValueArea::showKind()
{
    QStringList names;
    QStringList values;
    const platform::Array titles = context_.displayValues.toArray();
    for (const Value& value : context_.valueTemplate.toArray()) {
        const qsizetype i = values.count();
        values.append(value.toString());
        names.append(i < titles.count() ? titles.at(i).toString() : value.toString());
    }
    kindPicker_->setQuickListNames(names, values);
    kindPicker_->setDefaultItemTitle(names.value(0));
    kindPicker_->setObjectValue(state_.kind);
    state_.kind = kindPicker_->objectValue();
}

void ComVantorel_FerloConditionValueArea::showDisplay()
{
    const QString& type = context_.valueType;
    display_->setTags({});
    if (type == ValueType::tags) {
        display_->setText(QString());
        QStringList tags;
        for (const Value& tag : state_.tags.toArray())
            tags.append(tag.toString());
        display_->setTags(tags);
    } else {
        display_->setText(tr("(no editor yet)"));
    }
}

void ComVantorel_FerloConditionValueArea::buildTagsPage()
{
    tagsPage_ = makePage(tagsPage, {}, true);
    tagField_ = new ComVantorel_FerloRowTagField(tagsPage_);
    // A condition compares tag names: a dynamic tag has none to compare.
    tagField_->setOffersDynamicTags(false);
    connect(tagField_, &ComVantorel_FerloRowTagField::valueEdited, this, [this] {
        state_.tags = Value(tagField_->objectValue());
        announce();
    });
    tagsPage_->layout()->addWidget(tagField_);
}

void ComVantorel_FerloConditionValueArea::showTags()
{
    tagField_->showValue(state_.tags.toArray());
}

void ComVantorel_FerloConditionValueArea::buildPatternPage()
{
    patternPage_ = new ComVantorel_FerloPatternValuePage(state_, this);
    patternPage_->setObjectName(patternPageName);
    addWidget(patternPage_);
    connect(patternPage_, &ComVantorel_FerloPatternValuePage::edited, this, &ComVantorel_FerloConditionValueArea::announce);
}

void ComVantorel_FerloConditionValueArea::showPattern()
{
    patternPage_->setPickerContext(pickerContext_);
    patternPage_->showValue(context_);
}

void ComVantorel_FerloConditionValueArea::showRecurrence()
{
    using Editor = ComVantorel_FerloRecurrenceEditorController;
    if (!recurrenceEditor_) {
        recurrenceEditor_ = new Editor(this);
        recurrenceEditor_->setAllowsMonths(true);
        recurrenceEditor_->setPopUp(recurrencePopUp_);
        recurrenceEditor_->setTimePicker(recurrenceTimePicker_);
        connect(recurrenceEditor_, &Editor::changed, this, [this] {
            state_.recurrence = Value(std::make_shared<Editor::Recurrence>(*recurrenceEditor_->recurrence()));
            announce();
        });
    }
    recurrenceEditor_->setObjectValue(state_.recurrence);
    // What the editor shows is what the row stores, a value it could not show included.
    state_.recurrence = Value(std::make_shared<Editor::Recurrence>(*recurrenceEditor_->recurrence()));
}

void ComVantorel_FerloConditionValueArea::buildScriptPage()
{
    scriptPage_ = new ComVantorel_FerloScriptValuePage(this);
    scriptPage_->setObjectName(scriptPageName);
    scriptPage_->setPickerContext(pickerContext_);
    addWidget(scriptPage_);
    connect(scriptPage_, &ComVantorel_FerloScriptValuePage::edited, this, [this] {
        state_.script = scriptPage_->scriptValue();
        announce();
    });
}

void ComVantorel_FerloConditionValueArea::showScript()
{
    scriptPage_->showScript(context_.valueType, true, state_.script);
    // A new row holds what its pop-up shows: the embedded script.
    state_.script = scriptPage_->scriptValue();
}

QString ComVantorel_FerloConditionValueArea::valueText() const
{
    const QString page = pageName();
    if (page == stringPage)
        return stringField_->text();
    if (page == numberPage)
        return numberField_->text();
    if (page == listPage)
        return listPopUp_->currentText();
    if (page == durationPage || page == sizePage) {
        const ComVantorel_FerloUnitField* field = page == sizePage ? sizeField_ : durationField_;
        return field->amountField()->text() + QLatin1Char(' ') + field->unitPopUp()->currentText();
    }
    if (page == datePage)
        return !datePicker_->isHidden() ? datePicker_->text() : datePopUp_->currentText();
    if (page == colorPage)
        return colorPicker_->accessibleDescription();
    if (page == rankingPage)
        return rankingCount_->text() + QLatin1Char(' ') + rankingPopUp_->currentText();
    if (page == displayPage)
        return display_->wholeText();
    if (page == patternPageName)
        return patternPage_->field()->displayText();
    if (page == kindPage)
        return kindPopUp_->currentText();
    if (page == tagsPage && tagField_)
        return tagField_->displayText();
    if (page == recurrencePage)
        return recurrencePopUp_->toolTip() + QLatin1Char(' ') + recurrenceTimePicker_->text();
    if (page == scriptPageName)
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
    if (scriptPage_)
        scriptPage_->setRowTitle(rowTitle_);
    const auto name = [this](const QString& part) { return tr("%1: %2").arg(part, rowTitle_); };
    // Only made controls are named: a row shows one page of many.
    const auto setName = [&name](QWidget* control, const char* part) {
        if (control)
            control->setAccessibleName(name(tr(part)));
    };
    for (QWidget* control : std::initializer_list<QWidget*>{stringField_, numberField_, listPopUp_, colorPicker_, display_,
                                                                          kindPopUp_})
        setName(control, QT_TR_NOOP("Value"));
    for (ComVantorel_FerloUnitField* field : {durationField_, sizeField_}) {
        if (!field)
            continue;
        field->amountField()->setAccessibleName(name(tr("Amount")));
        field->unitPopUp()->setAccessibleName(name(tr("Unit")));
    }
    setName(datePopUp_, QT_TR_NOOP("Date"));
    setName(datePicker_, QT_TR_NOOP("Specific date"));
    setName(rankingPopUp_, QT_TR_NOOP("Direction"));
    setName(rankingCount_, QT_TR_NOOP("Count"));
    setName(recurrencePopUp_, QT_TR_NOOP("Days"));
    setName(recurrenceTimePicker_, QT_TR_NOOP("Time of day"));
    setName(tagField_, QT_TR_NOOP("Value"));
    if (patternPage_)
        patternPage_->field()->setAccessibleName(name(tr("Value")));
}

QSize ComVantorel_FerloConditionValueArea::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint();
}

QSize ComVantorel_FerloConditionValueArea::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}
