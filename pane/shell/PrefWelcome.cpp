/*
 * Greets the user with a question about sample rules and reports what came of the answer. show()
 * opens the first sheet and passes its result to answered(), which runs loader_ if the answer was
 * yes and opens one of two closing sheets.
 */
#include "pane/shell/PrefWelcome.h"

#include "pane/shell/AlertHelper.h"
#include "pane/shell/Pref.h"

using Alerts = ComVantorel_FerloAlertHelper;

void ComVantorel_FerloPrefWelcome::show()
{
    Alerts::runAlertWithCompletion(
        tr("Welcome to Ferlo"), tr("Yes"), tr("No"), QString(), pref_.window(),
        tr("Ferlo watches the folders in the Folders tab and files what arrives in them by your rules. "
           "Your Downloads folder is already watched.\n\n"
           "Would you like to load some sample rules to start from?"),
        [this](int result) { answered(result); });
}

// The conditions are tested left to right, so loader_ runs only after a yes and only if one is
// set. Declining, having no loader and a loader that returns false all end in the same "Rules Not
// Loaded" sheet.
void ComVantorel_FerloPrefWelcome::answered(int result)
{
    QWidget* window = pref_.window();
    // A missing or unreadable sample file must not be reported as loaded.
    if (result == Alerts::firstButtonReturn && loader_ && loader_()) {
        Alerts::runAlertWithCompletion(
            tr("Rules Loaded"), tr("OK"), QString(), QString(), window,
            tr("Be sure to review the rules before activating them. You can activate a rule by clicking the "
               "checkbox next to it. Some rules even have instructional notes which you can view when editing "
               "the rule so be sure to check those out."));
        return;
    }
    Alerts::runAlertWithCompletion(
        tr("Rules Not Loaded"), tr("OK"), QString(), QString(), window,
        tr("You can load the sample rules at any time by choosing \"Load Sample Rules\" in the \"Rule Actions\" "
           "menu."));
}
