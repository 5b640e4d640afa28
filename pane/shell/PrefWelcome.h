#pragma once

#include <QObject>

#include <functional>

class ComVantorel_FerloPref;

// The first run's welcome: "Welcome to Ferlo" offers the sample rules
// ("Yes"/"No"), then says whether they were loaded. The folder list sets
// the loader; the pane owns one and shows it once the pane is shown.
//
// Main thread only.
class ComVantorel_FerloPrefWelcome final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefWelcome)

public:
    // Loads the sample rules into the current folder and selects its
    // first rule; false when nothing was loaded.
    using SampleRulesLoader = std::function<bool()>;

    explicit ComVantorel_FerloPrefWelcome(ComVantorel_FerloPref& pref) : pref_(pref) {}

    void setSampleRulesLoader(SampleRulesLoader loader) { loader_ = std::move(loader); }
    void show();

private:
    void answered(int result);

    ComVantorel_FerloPref& pref_;
    SampleRulesLoader loader_;
};
