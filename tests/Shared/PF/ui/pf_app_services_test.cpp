#include "pf_app.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PF_AppServices, OpenPanelExtensionsAreLowerCasedUpToTheFirstEmptyField)
{
    struct Case {
        const char* types;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.PNG;*.Jpg", {"png", "jpg"}},
        {"*.png;;*.jpg", {"png"}},
        {"", {}},
        {nullptr, {}},
        {"*.tar.GZ", {"gz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types ? c.types : "null");
        const PF_StringList list = PF_App::AllowedExtensions(c.types);
        ASSERT_EQ(list.Count(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list[i], c.expected[i]);
    }
}

TEST(PF_AppServices, UuidsAreUpperCaseGroupsAndDiffer)
{
    std::unique_ptr<PF_String> first(PF_App::UUID_String());
    std::unique_ptr<PF_String> second(PF_App::UUID_String());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(QString::fromUtf8(first->Buffer())).hasMatch()) << first->Buffer();
    EXPECT_STRNE(*first, *second);
}

TEST(PF_AppServices, DateTimeStyles)
{
    EXPECT_STREQ(PF_App::DateTimeString(0, 86400), "");
    EXPECT_FALSE(PF_App::DateTimeString(1 | 4, 86400).IsEmpty());
    EXPECT_FALSE(PF_App::DateTimeString(2, 0).IsEmpty());
}

TEST(PF_AppServices, ClipboardKindsUnderTheOffscreenPlatform)
{
    int argc = 1;
    char name[] = "pf_ui_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QGuiApplication::clipboard()->setText(QStringLiteral("Zavo"));
    PFClipboardDataTypeInfo text;
    text.fType = 1;
    EXPECT_TRUE(PF_App::GeneralClipboardContainsDataType(text));
    PFClipboardDataTypeInfo files;
    files.fType = 2;
    EXPECT_FALSE(PF_App::GeneralClipboardContainsDataType(files));
    auto* address = new QMimeData;
    address->setUrls({QUrl(QStringLiteral("https://example.org/a.zavo"))});
    QGuiApplication::clipboard()->setMimeData(address);  // takes ownership
    EXPECT_FALSE(PF_App::GeneralClipboardContainsDataType(files));

    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.zavo"))});
    data->setData(QStringLiteral("application/x-zavo-layer"), QByteArray("layer"));
    QGuiApplication::clipboard()->setMimeData(data);  // takes ownership
    EXPECT_TRUE(PF_App::GeneralClipboardContainsDataType(files));
    PFClipboardDataTypeInfo named;
    named.fType = 4;
    named.fTypeName = "application/x-zavo-layer";
    EXPECT_TRUE(PF_App::GeneralClipboardContainsDataType(named));
    PFClipboardDataTypeInfo unknown;
    unknown.fType = 9;
    EXPECT_FALSE(PF_App::GeneralClipboardContainsDataType(unknown));
}

}  // namespace
