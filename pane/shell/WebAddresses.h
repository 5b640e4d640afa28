#pragma once

#include <QString>

// The maker's addresses the settings window opens: the product's web site,
// the support mailbox and the page that explains the SI size units.
class ComVantorel_FerloWebAddresses {
public:
    ComVantorel_FerloWebAddresses() = delete;

    static inline const QString productWebsite = QStringLiteral("https://ferlo.vantorel.com");
    static inline const QString supportAddress = QStringLiteral("support@vantorel.com");
    static inline const QString siUnitsPage = QStringLiteral("https://ferlo.vantorel.com/help/size-units");
};
