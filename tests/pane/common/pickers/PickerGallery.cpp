/*
 * Builds a window of pop-up buttons, each bound to a controller filled with sample values, and a
 * push button that opens the attribute picker. The constructor stores the attribute and kind rows
 * in one shared cache before it creates the two pickers that receive it. The two open methods then
 * run a picker on a button the constructor made and bring it into a definite state, with a row
 * selected or a search text entered.
 */
#include "PickerGallery.h"

#include "pane/common/pickers/PickerTableView.h"
#include "pane/common/pickers/PopUpButtonBinding.h"

#include "model/files/DefaultAppData.h"
#include "model/files/ParentFolder.h"
#include "model/files/Registration.h"
#include "model/files/TrashFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace pickerstest {

namespace {

using platform::Value;
using Rows = ComVantorel_FerloPickerRows;

// The combo box is made without a parent. Adding it to a form that is installed on a widget makes
// it a child of that widget, which then deletes it.
QComboBox* bind(ComVantorel_FerloPopUpController& controller, QFormLayout& form, const QString& label)
{
    auto* comboBox = new QComboBox;
    comboBox->setAccessibleName(label);
    comboBox->setMinimumWidth(260);
    new ComVantorel_FerloPopUpButtonBinding(controller, *comboBox);
    form.addRow(label, comboBox);
    return comboBox;
}

Rows attributeRows()
{
    return {{"kMDItemFSName", "Name", "The name of the file, as shown in the file manager.", true},
            {"kMDItemKind", "Kind", "What sort of file this is, in the user's language.", true},
            {"kMDItemFSSize", "Size", "The size of the file in bytes.", true},
            {"kMDItemAuthors", "Authors", "The people or organisations that made the content, such as the writers "
                                          "of a document or the artists of a recording.", false},
            {"kMDItemPixelWidth", "Pixel width", "The width of an image or a video, in pixels.", false},
            {"kMDItemDurationSeconds", "Duration", "How long a recording plays, in seconds.", false}};
}

// The text of a kind fills the first two fields of its row, and the description stays empty.
Rows kindRows()
{
    Rows rows;
    for (const char* kind : {"PDF document", "Plain text document", "PNG image", "Folder", "ZIP archive",
                             "Matroska video", "MP3 audio", "OpenDocument Text", "JPEG image"})
        rows.append({kind, kind, {}, false});
    return rows;
}

} // namespace

PickerGallery::PickerGallery() : cache_(std::make_shared<ComVantorel_FerloListPickerController::Cache>())
{
    ferloRegisterFileModelClasses();
    // Both pickers below get a pointer to this setting. It is declared before them in the class,
    // so it is destroyed after them and the pointer stays valid for their whole life.
    stillMotion_.setReduced(true);
    ComVantorel_FerloServerData::registerClass();
    cache_->store(ComVantorel_FerloSpotlightAttributeController::cacheKey, attributeRows(), 600);
    cache_->store(ComVantorel_FerloSpotlightKindPicker::cacheKey, kindRows(), 900);
    setWindowTitle(QStringLiteral("Pickers"));
    auto* form = new QFormLayout(this);

    folders_.setQuickList({Value(ComVantorel_FerloFolder::parentFolder()), Value(ComVantorel_FerloFolder::trashFolder())});
    QList<Value> recent;
    // Each path is created under the temporary folder first, so every entry names a folder that
    // exists. Two of them end in "Documents" besides "Documents/Invoices", so the last path
    // component alone does not tell them apart.
    for (const char* place : {"Documents/Invoices", "Work/Documents", "Home/Documents", "Pictures/Screenshots"}) {
        QDir().mkpath(root_.filePath(QString::fromUtf8(place)));
        recent.append(Value(ComVantorel_FerloFolder::folderWithPath(root_.filePath(QString::fromUtf8(place)))));
    }
    folders_.setObjectList(recent);
    bind(folders_, *form, tr("Move to folder:"));
    // Index 1 is "Work/Documents", one of the two folders with the same last component.
    folders_.setObjectValue(recent.value(1));

    const auto standard = ComVantorel_FerloAppData::defaultAppData();
    apps_.setQuickList({Value(standard)});
    apps_.setDefaultItemTitle(standard->name());
    bind(apps_, *form, tr("Open with:"));
    apps_.setObjectValue(Value());

    kindPicker_ = std::make_unique<ComVantorel_FerloSpotlightKindPicker>(cache_);
    kindPicker_->setMotionSetting(&stillMotion_);
    // kindButton_ is still null here; bind() sets it a few lines below. The lambda captures this
    // and reads the member when the chooser is called, whereas a copy of the pointer taken now
    // would stay null. kinds_ is declared after kindPicker_, so it is destroyed before the picker
    // it refers to.
    kinds_ = std::make_unique<ComVantorel_FerloSpotlightKindPopUpController>(
        [this](auto done) { ComVantorel_FerloSpotlightKindPopUpController::pickerChooser(*kindPicker_, kindButton_)(done); });
    // Names and identifiers are matched by position, so the two lists must keep the same length
    // and order: "Application" goes with "app", "PDF" with "pdf".
    kinds_->setQuickListNames({"Application", "Document", "Folder", "Image", "Movie", "Music", "PDF", "Text"},
                              {"app", "doc", "folder", "image", "movie", "music", "pdf", "text"});
    kinds_->setDefaultItemTitle(QStringLiteral("Application"));
    kindButton_ = bind(*kinds_, *form, tr("Kind is:"));
    // This kind is outside the quick list above, so it is given in the prefixed form, "ferlokind:"
    // followed by the name.
    kinds_->setObjectValue(Value("ferlokind:Plain text document"));

    servers_.setObjectList({Value(ComVantorel_FerloServerData::serverDataWithURL(QUrl("sftp://ana@files.example.org/in/"))),
                            Value(ComVantorel_FerloServerData::serverDataWithURL(QUrl("ftp://backup.example.net/")))});
    bind(servers_, *form, tr("Upload to:"));
    servers_.setObjectValue(servers_.objectList().value(0));

    attributes_ = std::make_unique<ComVantorel_FerloSpotlightAttributeController>(cache_);
    attributes_->setMotionSetting(&stillMotion_);
    attributeButton_ = new QPushButton(tr("Other\u2026"));
    attributeButton_->setAccessibleName(tr("Choose an attribute"));
    form->addRow(tr("Attribute:"), attributeButton_);
    // The button is also the context object, so the connection ends when the button is destroyed.
    QObject::connect(attributeButton_, &QPushButton::clicked, attributeButton_, [this] { openAttributePicker(); });
    resize(720, 560);
}

PickerGallery::~PickerGallery()
{
    // A destructor's body runs before the members are destroyed, so folders_ and the temporary
    // folder still exist during this call.
    ComVantorel_FerloFolder::resetProcessState();
}

// The picker is run first and its panel asked for afterwards. Row 1 is the second row of the
// table.
void PickerGallery::openAttributePicker()
{
    attributes_->runForWindow(attributeButton_, {});
    attributes_->panel()->table()->selectRow(1);
}

void PickerGallery::openKindPicker()
{
    kindPicker_->runForWindow(kindButton_, {});
    // "doc" occurs in "PDF document" and "Plain text document", and with a capital D in
    // "OpenDocument Text". setText() emits textChanged but not textEdited, so only a search that
    // listens to the former reacts to it.
    kindPicker_->panel()->searchField()->setText(QStringLiteral("doc"));
}

} // namespace pickerstest
