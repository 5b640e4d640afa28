#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform {
class PreferenceDomain;
}

// The system profile sheet: what an update check sends when the user lets it
// include the profile, as a read-only two-column table. Each row is
// {"key", "visibleKey", "value", "visibleValue"}, in this order, made once
// per controller:
//
//   "osVersion"   "OS Version"         os-release "VERSION_ID" (see
//                                      ComVantorel_PemmetSystemVersion); left out when missing
//   "cputype"     "CPU Type"           the kernel's machine name (uname), such
//                                      as "x86_64"; shown as "x86" for x86_64,
//                                      amd64 and i386-i686 (Intel and AMD alike),
//                                      "ARM" for arm* and aarch64, "PowerPC" for
//                                      ppc*, "RISC-V" for riscv*, else "Unknown";
//                                      left out when the kernel does not say
//   "cpu64bit"    "CPU is 64-Bit?"     true/false, "Yes"/"No": a 64-bit machine
//                                      name, or this program being 64-bit
//   "cpusubtype"  "CPU Subtype"        the processor's model name (/proc/cpuinfo
//                                      "model name", "Model" or "cpu"); shown
//                                      as "Other" when there is none
//   "model"       "Mac Model"          the computer's product name (DMI
//                                      product_name), translated by the
//                                      helper's "SUModelTranslation" table
//                                      when it has one; left out when missing
//   "ncpu"        "Number of CPUs"     processors configured (sysconf)
//   "lang"        "Preferred Language" the first of the user's interface
//                                      languages; left out when there is none
//   "appName"     "Application Name"   "CFBundleName" of the pane's bundle; left out when missing
//   "appVersion"  "Application Version" "CFBundleShortVersionString"; left out when missing
//   "cpuFreqMHz"  "CPU Speed (MHz)"    the highest clock of CPU 0 (cpufreq),
//                                      else /proc/cpuinfo "cpu MHz"; left out when unknown
//   "ramMB"       "Memory (MB)"        physical pages times the page size, >> 20
//   "uuid"        "UUID"               the installation identifier (the update
//                                      check sends the same one)
//   "useNotificationCenter" "Uses Notification Center" "No" only when
//                                      "IgnoreGrowl" is a number and false
class ComVantorel_FerloSystemProfileController : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(ComVantorel_FerloSystemProfileController*)>;

    // Where the facts are read; tests point them at files of their own.
    struct Sources {
        QString osVersion;  // os-release's version, as read
        QString machine;    // uname's machine name
        QString cpuinfoPath = QStringLiteral("/proc/cpuinfo");
        QString cpuMaxFrequencyPath = QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        QString productNamePath = QStringLiteral("/sys/class/dmi/id/product_name");
        // Those of the running system.
        static Sources running();
    };

    // The facts a profile shows, before they become rows.
    struct Facts {
        QString osVersion;
        QString machine;
        bool is64Bit = false;
        QString cpuModel;
        QString model;
        qint64 cpuCount = 0;
        QString language;
        QString appName;
        QString appVersion;
        std::optional<qint64> cpuMHz;
        qint64 ramMB = 0;
        QString uuid;
        bool usesNotificationCenter = true;
    };

    explicit ComVantorel_FerloSystemProfileController(QObject* parent = nullptr);
    ComVantorel_FerloSystemProfileController(Sources sources, QObject* parent);
    ~ComVantorel_FerloSystemProfileController() override;

    // Shows the sheet on `window`; `completion` runs when it ends.
    void showProfileModalForWindow(QWidget* window, Completion completion);
    // The rows, made on first use and kept.
    QList<QVariantMap> systemProfileArray();
    QList<QVariantMap> createSystemProfileInformationArray() const;
    // Product name -> shown name, from the helper bundle's resource
    // "SUModelTranslation.plist"; empty when there is none.
    QVariantMap modelTranslation() const;

    static Facts factsFromSources(const Sources& sources, const platform::PreferenceDomain& domain);
    static QList<QVariantMap> rowsForFacts(const Facts& facts, const QVariantMap& modelTranslation);
    // The shown CPU type of a machine name (see above).
    static QString visibleCpuType(const QString& machine);

    QDialog* sheet() const { return sheet_; }
    QTableWidget* table() const { return table_; }

private:
    void makeSheet(QWidget* window);

    Sources sources_;
    std::optional<QList<QVariantMap>> rows_;
    QPointer<QDialog> sheet_;
    QTableWidget* table_ = nullptr;
    Completion completion_;
};
