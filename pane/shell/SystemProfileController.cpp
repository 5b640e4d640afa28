/*
 * Collects facts about the computer and the application and shows them as a two-column table. The
 * data goes one way: Sources says where to read, factsFromSources() turns that into plain Facts,
 * rowsForFacts() decides which facts become rows and how they read, and systemProfileArray() keeps
 * the result. showProfileModalForWindow() builds the sheet when there is none, fills the table
 * from those rows and calls the completion once the dialog has finished. Reading and row making
 * are static, so they work on given sources without a sheet.
 */
#include "pane/shell/SystemProfileController.h"

#include "model/files/Common.h"
#include "pemmet/SystemVersion.h"
#include "platform/ui/SheetDialog.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The files read here are small; anything larger is not what it should be.
constexpr qint64 maxFactFileSize = 1024 * 1024;

// Reads at most maxFactFileSize bytes and cuts off the rest. A file that cannot be opened gives
// the same empty result as an empty one, so callers need no separate error path.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(maxFactFileSize) : QByteArray();
}

// The first of `names` in /proc/cpuinfo's "name : value" lines.
QString cpuinfoField(const QByteArray& cpuinfo, const QStringList& names)
{
    const QList<QByteArray> lines = cpuinfo.split('\n');
    // The names form the outer loop, so their order decides and not the order of the lines: a
    // "model name" line wins over an earlier "cpu" line. The comparison respects case, so "model"
    // is not taken for "Model".
    for (const QString& name : names) {
        for (const QByteArray& line : lines) {
            // Only the first colon splits, so a value may contain more of them. Blank lines have
            // no colon and give -1, which the test below skips.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && QString::fromUtf8(line.left(colon)).trimmed() == name)
                return QString::fromUtf8(line.mid(colon + 1)).trimmed();
        }
    }
    return QString();
}

bool machineIs64Bit(const QString& machine)
{
    static const QStringList wide{QStringLiteral("x86_64"), QStringLiteral("amd64"), QStringLiteral("aarch64"),
                                  QStringLiteral("arm64"), QStringLiteral("ppc64"), QStringLiteral("ppc64le"),
                                  QStringLiteral("riscv64"), QStringLiteral("s390x"), QStringLiteral("mips64"),
                                  QStringLiteral("loongarch64"), QStringLiteral("sparc64")};
    // The pointer size covers machine names that are not listed: a 64-bit program can only run on
    // a 64-bit machine. The list in turn serves a 32-bit program on, say, x86_64.
    return wide.contains(machine) || sizeof(void*) == 8;
}

using Sources = ComVantorel_FerloSystemProfileController::Sources;

std::optional<qint64> cpuMHz(const Sources& sources, const QByteArray& cpuinfo)
{
    // The cpufreq file holds kHz, so 3600000 becomes 3600. When it is missing or not a positive
    // number, the "cpu MHz" line is used, rounded to the nearest whole number: 2399.998 plus 0.5
    // is cut to 2400. If neither works the result is empty, and the row is left out.
    bool ok = false;
    const qint64 kHz = readSmallFile(sources.cpuMaxFrequencyPath).trimmed().toLongLong(&ok);
    if (ok && kHz > 0)
        return kHz / 1000;
    const double mhz = cpuinfoField(cpuinfo, {QStringLiteral("cpu MHz")}).toDouble(&ok);
    if (ok && mhz > 0)
        return qint64(mhz + 0.5);
    return std::nullopt;
}

// The raw value and the text for the table are kept apart, so the display can be translated or
// rounded off without touching the value.
QVariantMap row(const QString& key, const QString& visibleKey, const QVariant& value, const QString& visibleValue)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("visibleKey"), visibleKey},
            {QStringLiteral("value"), value},
            {QStringLiteral("visibleValue"), visibleValue}};
}

// A free function has no tr() of its own; borrowing the controller's keeps both words in the same
// translation context as the row titles.
QString yesNo(bool yes)
{
    using Controller = ComVantorel_FerloSystemProfileController;
    return yes ? Controller::tr("Yes") : Controller::tr("No");
}

} // namespace

ComVantorel_FerloSystemProfileController::Sources ComVantorel_FerloSystemProfileController::Sources::running()
{
    Sources sources;
    sources.osVersion = ComVantorel_PemmetSystemVersion::runningVersion();
    struct utsname name {};
    // If uname fails, the machine name stays empty and the "cputype" row is dropped later.
    if (::uname(&name) == 0)
        sources.machine = QString::fromUtf8(name.machine);
    return sources;
}

ComVantorel_FerloSystemProfileController::ComVantorel_FerloSystemProfileController(QObject* parent)
    : ComVantorel_FerloSystemProfileController(Sources::running(), parent)
{
}

ComVantorel_FerloSystemProfileController::ComVantorel_FerloSystemProfileController(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources))
{
}

ComVantorel_FerloSystemProfileController::~ComVantorel_FerloSystemProfileController()
{
    // Null when the dialog has already been destroyed, which makes this a no-op.
    delete sheet_;
}

QString ComVantorel_FerloSystemProfileController::visibleCpuType(const QString& machine)
{
    // These names must match in full, while the families below go by prefix. For example "ppc64le"
    // gives "PowerPC", and "s390x" matches nothing and gives "Unknown" although it counts as
    // 64-bit.
    static const QStringList x86{QStringLiteral("x86_64"), QStringLiteral("amd64"), QStringLiteral("i386"),
                                 QStringLiteral("i486"), QStringLiteral("i586"), QStringLiteral("i686")};
    if (x86.contains(machine))
        return QStringLiteral("x86");
    // "arm64" and "armv7l" are caught by the prefix; "aarch64" does not start with it and needs
    // its own test.
    if (machine.startsWith(QLatin1String("arm")) || machine == QLatin1String("aarch64"))
        return QStringLiteral("ARM");
    if (machine.startsWith(QLatin1String("ppc")) || machine.startsWith(QLatin1String("powerpc")))
        return QStringLiteral("PowerPC");
    if (machine.startsWith(QLatin1String("riscv")))
        return QStringLiteral("RISC-V");
    return QStringLiteral("Unknown");
}

ComVantorel_FerloSystemProfileController::Facts ComVantorel_FerloSystemProfileController::factsFromSources(
    const Sources& sources, const platform::PreferenceDomain& domain)
{
    // Read once and used twice, for the processor's model name and as the fallback for its speed.
    const QByteArray cpuinfo = readSmallFile(sources.cpuinfoPath);
    Facts facts;
    facts.osVersion = sources.osVersion;
    facts.machine = sources.machine;
    facts.is64Bit = machineIs64Bit(sources.machine);
    facts.cpuModel =
        cpuinfoField(cpuinfo, {QStringLiteral("model name"), QStringLiteral("Model"), QStringLiteral("cpu")});
    facts.model = QString::fromUtf8(readSmallFile(sources.productNamePath)).trimmed();
    // sysconf answers -1 when it cannot tell; at least one processor is reported then.
    facts.cpuCount = std::max<qint64>(1, ::sysconf(_SC_NPROCESSORS_CONF));
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    facts.language = QLocale::system().uiLanguages().value(0);
    // Without the bundle both the name and the version stay empty, and their two rows are left
    // out.
    if (const std::optional<platform::Bundle> bundle = ComVantorel_FerloCommon::ferloBundle()) {
        facts.appName = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
        facts.appVersion = ComVantorel_FerloCommon::ferloVersion();
    }
    facts.cpuMHz = cpuMHz(sources, cpuinfo);
    // sysconf answers -1 when it cannot tell: no memory rather than a wrapped product.
    facts.ramMB = qint64((quint64(std::max<long>(0, ::sysconf(_SC_PHYS_PAGES)))
                          * quint64(std::max<long>(0, ::sysconf(_SC_PAGESIZE))))
                         >> 20);
    facts.uuid = ComVantorel_FerloCommon::uuid();
    const platform::Value ignoreGrowl = domain.value(QStringLiteral("IgnoreGrowl"));
    // Worked through: a missing setting or one that is not a number gives true, the number 1 gives
    // true, and only the number 0 gives false.
    facts.usesNotificationCenter = !(ignoreGrowl.isNumber() && !ignoreGrowl.toBool());
    return facts;
}

QList<QVariantMap> ComVantorel_FerloSystemProfileController::rowsForFacts(const Facts& facts,
                                                                          const QVariantMap& modelTranslation)
{
    QList<QVariantMap> rows;
    if (!facts.osVersion.isEmpty())
        rows.append(row(QStringLiteral("osVersion"), tr("OS Version"), facts.osVersion, facts.osVersion));
    if (!facts.machine.isEmpty())
        rows.append(row(QStringLiteral("cputype"), tr("CPU Type"), facts.machine,
                        visibleCpuType(facts.machine)));
    rows.append(row(QStringLiteral("cpu64bit"), tr("CPU is 64-Bit?"), facts.is64Bit, yesNo(facts.is64Bit)));
    // This row appears even without a model name: the value stays empty and only the shown text
    // becomes "Other".
    rows.append(row(QStringLiteral("cpusubtype"), tr("CPU Subtype"), facts.cpuModel,
                    facts.cpuModel.isEmpty() ? tr("Other") : facts.cpuModel));
    // The lookup falls back to the product name itself, so a model without a translation is shown
    // as it was read.
    if (!facts.model.isEmpty())
        rows.append(row(QStringLiteral("model"), tr("Mac Model"), facts.model,
                        modelTranslation.value(facts.model, facts.model).toString()));
    rows.append(row(QStringLiteral("ncpu"), tr("Number of CPUs"), facts.cpuCount,
                    QString::number(facts.cpuCount)));
    if (!facts.language.isEmpty())
        rows.append(row(QStringLiteral("lang"), tr("Preferred Language"), facts.language, facts.language));
    if (!facts.appName.isEmpty())
        rows.append(row(QStringLiteral("appName"), tr("Application Name"), facts.appName, facts.appName));
    if (!facts.appVersion.isEmpty())
        rows.append(row(QStringLiteral("appVersion"), tr("Application Version"), facts.appVersion,
                        facts.appVersion));
    if (facts.cpuMHz)
        rows.append(row(QStringLiteral("cpuFreqMHz"), tr("CPU Speed (MHz)"), *facts.cpuMHz,
                        QString::number(*facts.cpuMHz)));
    // Counted in units of 2^20 bytes: 4194304 pages of 4096 bytes are 17179869184 bytes, which
    // shifted right by 20 gives 16384. The row shows 0 when the size could not be found out.
    rows.append(row(QStringLiteral("ramMB"), tr("Memory (MB)"), facts.ramMB, QString::number(facts.ramMB)));
    rows.append(row(QStringLiteral("uuid"), tr("UUID"), facts.uuid, facts.uuid));
    // Here the value is the translated word as well, unlike "cpu64bit", whose value stays a bool.
    const QString usesCenter = yesNo(facts.usesNotificationCenter);
    rows.append(row(QStringLiteral("useNotificationCenter"), tr("Uses Notification Center"), usesCenter,
                    usesCenter));
    return rows;
}

QVariantMap ComVantorel_FerloSystemProfileController::modelTranslation() const
{
    // A missing helper bundle and a missing resource both end in an empty path, and so in an empty
    // table.
    const std::optional<platform::Bundle> helper =
        platform::Bundle::bundleWithPath(ComVantorel_FerloCommon::ferloHelperPath());
    const QString path = helper ? helper->pathForResource(QStringLiteral("SUModelTranslation"), QStringLiteral("plist"))
                                : QString();
    if (path.isEmpty())
        return {};
    const platform::Value table = platform::PropertyList::read(readSmallFile(path));
    QVariantMap translation;
    // Entries whose value is not a string are skipped, and a file that does not hold a dictionary
    // leaves the translation empty.
    if (table.isDictionary())
        for (const auto& [key, value] : table.toDictionary())
            if (value.isString())
                translation.insert(key, value.toString());
    return translation;
}

QList<QVariantMap> ComVantorel_FerloSystemProfileController::createSystemProfileInformationArray() const
{
    return rowsForFacts(factsFromSources(sources_, *ComVantorel_FerloCommon::preferences()), modelTranslation());
}

QList<QVariantMap> ComVantorel_FerloSystemProfileController::systemProfileArray()
{
    // The facts are read on the first call only; later changes to the system or the preferences do
    // not show up in this controller.
    if (!rows_)
        rows_ = createSystemProfileInformationArray();
    return *rows_;
}

void ComVantorel_FerloSystemProfileController::makeSheet(QWidget* window)
{
    // sheet_ and table_ are set together. The layout makes the table a child of the dialog, so the
    // plain pointer table_ is valid only as long as sheet_ is not null.
    sheet_ = ComVantorel_FerloSheetDialog::make(window, QStringLiteral("FerloSystemProfile"), tr("System Profile"));
    auto* layout = new QVBoxLayout(sheet_);
    auto* intro = new QLabel(tr("An update check that includes the system profile sends this information:"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    table_ = new QTableWidget(0, 2);
    table_->setAccessibleName(tr("System profile"));
    table_->setHorizontalHeaderLabels({tr("Profile Item"), tr("Value")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Arrows move between the rows; Tab goes on to the Close button.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // Close has the reject role, so the button, Escape and the window's close button all end in
    // finished().
    connect(buttons, &QDialogButtonBox::rejected, sheet_, &QDialog::reject);
    connect(sheet_, &QDialog::finished, this, [this] {
        sheet_->hide();
        // The completion is taken out of the member before it is called, so it runs once per
        // showing, and a new one set from inside it is not overwritten afterwards.
        if (completion_)
            std::exchange(completion_, {})(this);
    });
}

void ComVantorel_FerloSystemProfileController::showProfileModalForWindow(QWidget* window, Completion completion)
{
    completion_ = std::move(completion);
    // A sheet from an earlier showing is used again if it still exists; its table is filled anew
    // below.
    if (!sheet_)
        makeSheet(window);
    const QList<QVariantMap> rows = systemProfileArray();
    // The row count is set first because setItem() ignores rows outside the table. The table owns
    // its items and deletes the ones being replaced.
    table_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        table_->setItem(i, 0, new QTableWidgetItem(rows[i].value(QStringLiteral("visibleKey")).toString()));
        table_->setItem(i, 1, new QTableWidgetItem(rows[i].value(QStringLiteral("visibleValue")).toString()));
    }
    table_->resizeColumnToContents(0);
    // open() returns at once; the result arrives through finished(), which is where the completion
    // is called.
    sheet_->open();
}
