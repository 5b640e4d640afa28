#pragma once

#include <QString>
#include <QUrl>

// Where the help goes when the bundle ships no help book: the program's
// help pages on the web, where the settings window's Help goes too.
inline const QString onlineHelpAddress = QStringLiteral("https://www.vantorel.com/ferlo/help/");

// The page of `anchor`: that anchor of the bundle's help book
// (ComVantorel_FerloCommon::helpAnchorUrl), or, without a book, of the
// help pages on the web; the start page for an empty anchor.
QUrl helpUrlForAnchor(const QString& anchor);
// Opens helpUrlForAnchor(anchor) with the desktop's handler. False (and a
// log line) when the desktop could not open it.
bool openHelpAnchor(const QString& anchor);
