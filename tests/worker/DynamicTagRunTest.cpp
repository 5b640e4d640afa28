// A dynamic tag built from a custom token end to end: a rule saved to the
// folder's rules file captures the client from "Invoice <client>.pdf" and
// tags the file with it; a whole worker run writes "user.xdg.tags".

#include "tests/worker/WorkerFixture.h"

#include "model/actions/AddTagsAction.h"
#include "model/actions/Registration.h"
#include "model/tokens/Registration.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/MatchToken.h"

using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;

namespace {

// Each test gets its own watched folder, with the token and action classes registered before a
// rule is built from them.
class DynamicTagRunTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        ferloRegisterTokenClasses();
        ferloRegisterActionClasses();
        watched = work + QStringLiteral("/Invoices");
        watch(watched);
    }

    // Takes a bare file name and reads the tags of that file in the watched folder.
    QStringList tagsOf(const QString& name) const { return tagsAt(watched + QLatin1Char('/') + name); }

    QString watched;
};

} // namespace

TEST_F(DynamicTagRunTest, ACapturedClientBecomesTheFilesTag)
{
    // Checked first, since the expected tags are read back from the files' extended attributes;
    // the skip also leaves the test body here.
    if (!keepsTags())
        GTEST_SKIP() << "the file system here keeps no user attributes";
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    // The literals on both sides bound the capture: "Invoice Acme.pdf" leaves "Acme" for the
    // client token.
    const Array pattern{QStringLiteral("Invoice "), Value(client), QStringLiteral(".pdf")};

    auto tag = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
    // The tag's text is a literal followed by the formatting form of the same client token the
    // pattern holds, so "Acme" gives "client Acme".
    tag->setSubTokens(Array{QStringLiteral("client "), client->tokenForFormatting()});
    auto add = std::make_shared<ComVantorel_FerloAddTagsAction>();
    add->setParameter(Array{QStringLiteral("Invoices"), Value(tag)});

    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Tag invoices by client"));
    rule->setCriteria(Array{Value(ruletest::leaf("displayName", ruletest::custom("ferloMatchesPattern:"), Value(pattern)))});
    rule->setActions(Array{Value(add)});
    // Called once criteria and actions are both set, as the client token occurs in each.
    rule->fixCustomMatchTokens();

    makeFile(watched + QStringLiteral("/Invoice Acme.pdf"));
    makeFile(watched + QStringLiteral("/Invoice Beta.pdf"));
    // Holds the same client word but not the leading "Invoice ", so it must stay untagged.
    makeFile(watched + QStringLiteral("/Receipt Acme.pdf"));
    saveRules({rule});
    ASSERT_TRUE(runWorker());

    // The list comparison is ordered: the fixed tag comes first, as in the action's parameter.
    EXPECT_EQ(tagsOf(QStringLiteral("Invoice Acme.pdf")), (QStringList{"Invoices", "client Acme"}));
    EXPECT_EQ(tagsOf(QStringLiteral("Invoice Beta.pdf")), (QStringList{"Invoices", "client Beta"}));
    EXPECT_EQ(tagsOf(QStringLiteral("Receipt Acme.pdf")), QStringList());
}
