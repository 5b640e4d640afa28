// ferlosamplerules <vocabulary> <output>: writes the sample rules as an
// exported rules file. Run by the build; see SampleRules.h.

#include "model/actions/Registration.h"
#include "model/files/Registration.h"
#include "model/rules/Registration.h"
#include "model/rules/RulesFile.h"
#include "pemmet/Registration.h"
#include "tools/samplerules/SampleRules.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: ferlosamplerules <vocabulary> <output>\n");
        return 1;
    }
    // A home of its own: the destinations are written relative to it ("~/Pictures"),
    // whatever the home of the machine that builds.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "ferlosamplerules: no temporary folder\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)));
    pemmetRegisterClasses();
    ferloRegisterFileModelClasses();
    ferloRegisterActionClasses();
    ferloRegisterRuleClasses();
    ComVantorel_FerloRuleSet::registerClasses();

    const ComVantorel_FerloRuleSchema schema(QString::fromLocal8Bit(argv[1]));
    QString reason;
    const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloSampleRules::ruleSet(schema, home.path(), &reason);
    if (!set) {
        std::fprintf(stderr, "ferlosamplerules: %s\n", qPrintable(reason));
        return 1;
    }
    platform::Error error;
    if (!ComVantorel_FerloRulesFile::exportRuleSet(*set, QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "ferlosamplerules: %s\n", qPrintable(error.toString()));
        return 1;
    }
    return 0;
}
