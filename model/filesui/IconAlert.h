#pragma once

#include <QString>

class QWidget;

// The button that ended an icon alert; the values are those the platform's
// older alert calls answered.
enum class FerloAlertResponse { Default = 1, Alternate = 0, Other = -1 };

// Shows a modal alert with the program icon (ComVantorel_FerloCommon::
// ferloIcon), the message, the informative text below it and up to three
// buttons, and answers which one ended it. An empty default title is "OK";
// an empty alternate or other title leaves that button out. Both texts are
// shown as plain text, never read as markup. Escape answers the alternate
// button when there is one, else the default.
FerloAlertResponse runIconAlert(const QString& messageText, const QString& informativeText,
                                const QString& defaultButtonTitle, const QString& alternateButtonTitle,
                                const QString& otherButtonTitle, QWidget* parent = nullptr);
