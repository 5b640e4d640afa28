#pragma once

#include "platform/core/Value.h"

#include <QtGlobal>

#include <memory>

class ComVantorel_FerloPref;
class ComVantorel_PemmetMeasurement;

// The Trash, app-sweep and download settings behind the Trash tab and the
// folder options: one preference key (or one option of the selected
// folder's rule set) per control, read with its default, and written so
// that the deployment of the folder whose decision it enters is validated
// again. The pane owns one and answers the same readers and actions with
// it (doPurgeOldTrashFiles(), enableAppSweep(), ...).
//
// Main thread only. A reader that finds no usable stored measurement
// stores the default, except after an uninstall.
class ComVantorel_FerloPrefTrashSettings final {
public:
    using MeasurementPtr = std::shared_ptr<ComVantorel_PemmetMeasurement>;

    explicit ComVantorel_FerloPrefTrashSettings(ComVantorel_FerloPref& pref) : pref_(pref) {}
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefTrashSettings)

    bool doPurgeOldTrashFiles() const;
    MeasurementPtr maxTrashFileAge();
    bool useSecureDelete() const;
    bool doLimitTrashSize() const;
    // A measurement, or a plain byte count stored by older versions.
    platform::Value maxTrashSize();
    int trashOversizeFilePurgeBehavior() const;
    bool isAppSweepEnabled() const;
    bool isMultiuserSweepEnabled() const;
    // Options of the selected folder's rule set (off without one).
    bool doPurgeDupes() const;
    bool doPurgePartialDownloads() const;
    MeasurementPtr maxPartialDownloadAge();

    void enableTrashFileAgePurging(bool on);
    void updateMaxTrashFileAge(const MeasurementPtr& age);
    void enableSecureDelete(bool on);
    void enableTrashSizePurging(bool on);
    void updateMaxTrashSize(const MeasurementPtr& size);
    void updateTrashOversizeFilePurgeBehavior(int behaviour);
    void enableAppSweep(bool on);
    void updateMultiuserSweepEnabled(bool on);
    void enableDupePurging(bool on);
    void enablePartialDownloadPurging(bool on);
    void updatePartialDownloadAge(const MeasurementPtr& age);

private:
    // Writes a switch that enters the Trash folder's deployment.
    void setTrashSwitch(bool on, const QString& key);
    // Writes a switch of the selected folder's rule set, which enters that folder's deployment.
    void setFolderSwitch(bool on, const QString& option);
    // The stored measurement under `key`, or the default stored there.
    MeasurementPtr storedMeasurement(const QString& key, const platform::Value& fallback);

    ComVantorel_FerloPref& pref_;
};
