#pragma once

#include "model/files/Common.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include "platform/core/PreferenceDomain.h"
#include "platform/core/PropertyList.h"

#include <QProcess>

// A user of our own (see SystemInfoFixture) and a pane bundle in the
// temporary folder, installed as the program's bundle:
//   Ferlo.prefPane/Contents/Info.plist            com.vantorel.Ferlo, 7.2 (1234), help book "FerloHelp"
//   Ferlo.prefPane/Contents/Resources/...         Sample Rules.ferlorules, Badge.png, FerloHelp/index.html
//   Ferlo.prefPane/Contents/bin/...               ferloworker, ferloimporter, ferlorestarter
//   Ferlo.prefPane/Contents/bin/FerloHelper.app   com.vantorel.FerloHelper, Resources/Ferlo.png
class CommonFixture : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        pane = base + QStringLiteral("/Ferlo.prefPane");
        helper = pane + QStringLiteral("/Contents/bin/FerloHelper.app");
        ASSERT_TRUE(writeFile(pane + "/Contents/Info.plist", info("com.vantorel.Ferlo", "FerloHelp")));
        ASSERT_TRUE(writeFile(pane + "/Contents/Resources/Sample Rules.ferlorules", "rules"));
        ASSERT_TRUE(writeFile(pane + "/Contents/Resources/Badge.png", "png"));
        ASSERT_TRUE(writeFile(pane + "/Contents/Resources/FerloHelp/index.html", "<html/>"));
        for (const char* program : {"ferloworker", "ferloimporter", "ferlorestarter"})
            ASSERT_TRUE(writeFile(pane + "/Contents/bin/" + program, "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(helper + "/Contents/Info.plist", info("com.vantorel.FerloHelper", "")));
        ASSERT_TRUE(writeFile(helper + "/Contents/Resources/Ferlo.png", "png"));
        platform::Error error;
        bundle = platform::Bundle::bundleWithPath(pane, &error);
        ASSERT_TRUE(bundle) << error.toString().toStdString();
        ComVantorel_FerloCommon::setFerloBundle(bundle);
    }

    void TearDown() override
    {
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
        ComVantorel_FerloCommon::setFolderwatchPath(QString());
    }

    static QByteArray info(const QString& identifier, const QString& helpBook)
    {
        platform::Dictionary info{{QStringLiteral("CFBundleIdentifier"), identifier},
                                  {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("7.2")},
                                  {QStringLiteral("CFBundleVersion"), QStringLiteral("1234")}};
        if (!helpBook.isEmpty())
            info.setValue(QStringLiteral("CFBundleHelpBookName"), helpBook);
        return platform::PropertyList::write(info, platform::PropertyListFormat::Xml);
    }

    static std::shared_ptr<platform::PreferenceDomain> preferences() { return ComVantorel_FerloCommon::preferences(); }

    // The fixture's folders for a child program, on top of this process's environment.
    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment child = QProcessEnvironment::systemEnvironment();
        child.insert(environment);
        return child;
    }

    QString pane;
    QString helper;
    std::optional<platform::Bundle> bundle;
};
