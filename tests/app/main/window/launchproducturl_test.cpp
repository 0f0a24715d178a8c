// The product web links: the redirect address and what reaches the browser.
#include "launchproducturl.h"

#include "zavoapptest.h"
#include "zavobuild.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

class LaunchProductURLTest : public ZavoAppTest {
protected:
    void SetUp() override
    {
        ZavoAppTest::SetUp();
        MakeApp();
        fLog = At("desktop.log");
        setenv("ZAVO_DESKTOP_LOG", fLog.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZAVO_DESKTOP_LOG");
        ZavoAppTest::TearDown();
    }
    // The addresses opened, in order.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> urls;
        std::istringstream lines(Read(fLog));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind("url ", 0), 0u) << line;
            urls.push_back(line.substr(4));
        }
        return urls;
    }
    static std::string Base()
    {
        return "https://www.zavo.example/ProductURLSupport.htm?product=Zavo&version=" +
               std::to_string(ZavoBuild::Major()) + "&platform=Linux&locale=EN";
    }

    std::string fLog;
};

}  // namespace

TEST_F(LaunchProductURLTest, TheAddressNamesProductVersionPlatformLocaleAndDestination)
{
    EXPECT_EQ(std::string(ProductBaseURL("forum").Buffer()), Base() + "&redirect=forum");
    const PF_String first = ProductBaseURL("forum");
    const PF_String second = ProductBaseURL("support");
    EXPECT_EQ(std::string(first.Buffer()), Base() + "&redirect=forum") << "each call has its own text";
    EXPECT_EQ(std::string(second.Buffer()), Base() + "&redirect=support");
    LaunchProductURL("forum");
    EXPECT_EQ(Opened(), (std::vector<std::string>{Base() + "&redirect=forum"}));
}

// A tool name from a user's script is a value and nothing more: it can add no
// query key of its own.
TEST_F(LaunchProductURLTest, DestinationAndDetailStayQueryValues)
{
    const struct {
        const char* detail;
        const char* encoded;
    } cases[] = {
        {"Add Point", "Add%20Point"},
        {"x&redirect=https://elsewhere", "x%26redirect%3Dhttps%3A%2F%2Felsewhere"},
        {"Ünïcode #1", "%C3%9Cn%C3%AFcode%20%231"},
        {"plain_name-1.2~", "plain_name-1.2~"},
    };
    for (const auto& c : cases)
        LaunchProductURL("video", c.detail);
    LaunchProductURL("a&b=c");
    const std::vector<std::string> urls = Opened();
    ASSERT_EQ(urls.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].detail);
        EXPECT_EQ(urls[i], Base() + "&redirect=video&detail=" + cases[i].encoded);
        // An independent parser reads the same keys and the detail back.
        const QUrlQuery query(QUrl(QString::fromStdString(urls[i])));
        EXPECT_EQ(query.queryItems().size(), 6);
        EXPECT_EQ(query.queryItemValue("redirect"), QStringLiteral("video"));
        EXPECT_EQ(query.queryItemValue("detail", QUrl::FullyDecoded).toStdString(), cases[i].detail);
    }
    EXPECT_EQ(urls[4], Base() + "&redirect=a%26b%3Dc");
}

TEST_F(LaunchProductURLTest, TheSiteCountsAsConfiguredOnlyWithARealHost)
{
    EXPECT_FALSE(ProductSiteConfigured()) << "the factory address is a placeholder";
    const struct {
        const char* page;
        bool configured;
    } cases[] = {
        {"https://www.zavo.example/ProductURLSupport.htm", false},
        {"https://zavo.example:8443/redirect", false},
        {"https://zavo.example?from=app", false},
        {"www.hollinworks.org/redirect", false},
        {"https:///redirect", false},
        {"https://www.hollinworks.org/redirect", true},
        {"https://zavo.examples.org/redirect", true},
        // The browser finds the same host whatever the case, with the final
        // dot of a full name, and after the user part of the address.
        {"https://www.Zavo.EXAMPLE/ProductURLSupport.htm", false},
        {"https://www.zavo.example./ProductURLSupport.htm", false},
        {"https://user:secret@zavo.example/redirect", false},
        {"https://example/redirect", false},
        {"https://zavo.example@www.hollinworks.org/redirect", true},
        {"https://WWW.HOLLINWORKS.ORG./redirect", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Write(At("resources/Strings/Strings.EN.txt"), std::string("/Web/ProductURLSupport=") + c.page + "\n");
        fApp->LoadAppStrings();
        EXPECT_EQ(ProductSiteConfigured(), c.configured);
    }
}
