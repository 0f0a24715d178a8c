/*
 * Checks how clipboard and drag data reach PF_DragData, how dragged files become MIME data, and
 * how the application icon and the launcher progress bar behave. The read tests go through Read,
 * which asks PF_App for one numeric type from pasteboard 0 (the clipboard) or 1 (the drag), and
 * look at the chained items with TextAt. A drag source has to stay alive until its Read is done,
 * and TearDown detaches it. The progress bar needs a session bus, so one test starts this same
 * executable again inside a private one.
 */
#include "pf_app.h"
#include "pf_app_qt.h"

#include "pf_baseimage.h"
#include "pf_contentview_qt.h"
#include "pf_dockprogress.h"
#include "pf_dockprogress_qt.h"
#include "pf_dragdata.h"
#include "pf_qtapplication_fixture.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <string>

namespace {

class PF_AppClipboardTest : public PF_QtApplicationTest {
protected:
    void TearDown() override
    {
        // The pasteboard may still point at a QMimeData that was local to the test body and is
        // gone by now, so the pointer is cleared before the base class tears down.
        PFi_SetDragPasteboard(nullptr);
        PF_QtApplicationTest::TearDown();
    }

    // Takes ownership of the answer, which may be null. In the tests below, types 1 to 4 ask for
    // text, file names, an image and data under `typeName`.
    static std::unique_ptr<PF_DragData> Read(int which, int type, const char* typeName = "")
    {
        PFClipboardDataTypeInfo info;
        info.fType = type;
        info.fTypeName = typeName;
        return std::unique_ptr<PF_DragData>(PF_App::GetDataFromClipboardForType(which, info, nullptr));
    }

    // Follows `index` links from the first item, which sits inside `data` itself. The index must
    // be below ItemCount() and the items must be PF_String objects, so this fits text and file
    // names but not images or named data.
    static const PF_String& TextAt(const PF_DragData& data, int index)
    {
        const PFDataDescriptor* item = &data.fFirst;
        for (int i = 0; i < index; ++i)
            item = item->fNext;
        return *static_cast<const PF_String*>(item->fData);
    }
};

TEST_F(PF_AppClipboardTest, TextIsReadWithItsUtf16Size)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Zav\u00f6 \U0001F600"));
    const auto text = Read(0, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fType, 1);
    ASSERT_EQ(text->ItemCount(), 1);
    EXPECT_STREQ(TextAt(*text, 0), "Zav\xc3\xb6 \xf0\x9f\x98\x80");
    // The size counts UTF-16 units plus one, not the bytes of the stored string: the first five
    // characters give 5 and the emoji 2, so 7 + 1 = 8, while the UTF-8 text takes 10 bytes.
    EXPECT_EQ(text->fFirst.fSize, 7 + 1);  // the emoji is two UTF-16 units
}

TEST_F(PF_AppClipboardTest, AnEmptyDragPasteboardStillAnswersATextRead)
{
    // No drag source is set here. A text read still yields an object, with no items and a null
    // fData, so a caller has to look at ItemCount() and not just at the pointer.
    const auto none = Read(1, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->fType, 1);
    EXPECT_EQ(none->ItemCount(), 0);
    EXPECT_EQ(none->fFirst.fData, nullptr);

    EXPECT_EQ(Read(1, 2), nullptr);
    EXPECT_EQ(Read(1, 3), nullptr);
    EXPECT_EQ(Read(1, 4, "application/x-zavo-layer"), nullptr);
    EXPECT_EQ(Read(0, 9), nullptr);
}

TEST_F(PF_AppClipboardTest, OnlyTheTwoPasteboardsAreRead)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    for (int which : {-1, 2, 7}) {
        SCOPED_TRACE(which);
        EXPECT_EQ(Read(which, 1), nullptr);
    }
}

TEST_F(PF_AppClipboardTest, DraggedFilesComeInOrderWithoutAddresses)
{
    QMimeData drag;
    // The web address sits between two files, so skipping it must close the gap: three URLs give
    // two items, and item 1 comes from the third URL.
    drag.setUrls({QUrl::fromLocalFile(QStringLiteral("/work/b.zavo")), QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/work/\u00e4 a.png"))});
    PFi_SetDragPasteboard(&drag);
    const auto files = Read(1, 2);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->fType, 2);
    ASSERT_EQ(files->ItemCount(), 2);
    EXPECT_STREQ(TextAt(*files, 0), "/work/b.zavo");
    EXPECT_STREQ(TextAt(*files, 1), "/work/\xc3\xa4 a.png");
    EXPECT_EQ(files->fFirst.fNext->fSize, 13 + 1);

    QMimeData onlyAddresses;
    onlyAddresses.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
    PFi_SetDragPasteboard(&onlyAddresses);
    EXPECT_EQ(Read(1, 2), nullptr);
}

// Another program writes the addresses: a name that is not UTF-8 is still
// the name of a file on disk, and must reach it byte for byte.
TEST_F(PF_AppClipboardTest, DraggedAddressesGiveTheFileSystemsBytes)
{
    const struct {
        const char* address;
        const char* path;
    } cases[] = {
        {"file:///tmp/bad%FF%20name.png", "/tmp/bad\xff name.png"},
        {"file:///tmp/%E9t%E9.zavo", "/tmp/\xe9t\xe9.zavo"},
        {"file:///tmp/%C3%A4%25.png", "/tmp/\xc3\xa4%.png"},
        {"file:///tmp/plain.png", "/tmp/plain.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        QMimeData drag;
        // Setting the raw list bypasses QUrl, so the escapes reach the reader just as written.
        // `%FF%20` has to become the byte 0xff and a space, and `%25` a single `%` that is not
        // decoded again.
        drag.setData(QStringLiteral("text/uri-list"), QByteArray(c.address) + "\r\n");
        PFi_SetDragPasteboard(&drag);
        const auto files = Read(1, 2);
        ASSERT_NE(files, nullptr);
        ASSERT_EQ(files->ItemCount(), 1);
        EXPECT_STREQ(TextAt(*files, 0), c.path);
    }
}

// Another program reads a file drag's addresses: each names the file's own
// bytes, and our own drop reads back the very same path.
TEST_F(PF_AppClipboardTest, FilesDraggedOutGiveAddressesOfTheirBytes)
{
    const struct {
        const char* path;
        const char* address;
    } cases[] = {
        {"/tmp/bad\xff name.png", "file:///tmp/bad%FF%20name.png"},
        {"/tmp/\xc3\xa4%.zavo", "file:///tmp/%C3%A4%25.zavo"},
        {"/tmp/plain.png", "file:///tmp/plain.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        PF_DragData payload(PF_DragData::kFileNames, nullptr);
        payload.AddData(new PF_String(c.path), 0);
        const std::unique_ptr<QMimeData> drag(PFi_ContentView::DragMimeData(payload));
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->data(QStringLiteral("text/uri-list")).trimmed().toStdString(), c.address);
        // Feeding the outgoing data back in closes the circle: the byte 0xff went out as `%FF` and
        // has to return as 0xff. `drag` owns the data and outlives the read.
        PFi_SetDragPasteboard(drag.get());
        const auto files = Read(1, 2);
        ASSERT_NE(files, nullptr);
        EXPECT_STREQ(TextAt(*files, 0), c.path);
    }
}

TEST_F(PF_AppClipboardTest, ImagesArriveAsStraightArgbPixels)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 128));
    QGuiApplication::clipboard()->setImage(picture);
    const auto image = Read(0, 3);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->ItemCount(), 1);
    const auto* pixels = static_cast<const PF_BaseImage*>(image->fFirst.fData);
    ASSERT_EQ(pixels->fWidth, 2);
    ASSERT_EQ(pixels->fHeight, 1);
    ASSERT_EQ(pixels->fDepth, 32);
    const uint8_t* first = pixels->PixelAddress(0, 0);
    const uint8_t* second = pixels->PixelAddress(1, 0);
    // The bytes run alpha, red, green, blue. The half-transparent pixel tells straight from
    // premultiplied colour: straight keeps 128, 10, 20, 30, while premultiplied would be about
    // 128, 5, 10, 15.
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_EQ(std::vector<int>(second, second + 4), (std::vector<int>{128, 10, 20, 30}));
}

TEST_F(PF_AppClipboardTest, NamedDataIsCopiedWithItsTypeName)
{
    auto* data = new QMimeData;
    // The length is given because a zero byte lies inside the data: 5 letters, the zero and 4
    // letters make 10. A plain C string would end after `layer`.
    data->setData(QStringLiteral("application/x-zavo-layer"), QByteArray("layer\0data", 10));
    data->setData(QStringLiteral("application/x-zavo-empty"), QByteArray());
    QGuiApplication::clipboard()->setMimeData(data);  // takes ownership
    const auto named = Read(0, 4, "application/x-zavo-layer");
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->fTypeName, "application/x-zavo-layer");
    ASSERT_EQ(named->ItemCount(), 1);
    EXPECT_EQ(named->fFirst.fSize, 10);
    EXPECT_EQ(std::string(static_cast<const char*>(named->fFirst.fData), 10), std::string("layer\0data", 10));
    EXPECT_EQ(Read(0, 4, "application/x-zavo-empty"), nullptr);
    EXPECT_EQ(Read(0, 4, "application/x-other"), nullptr);
    EXPECT_EQ(Read(0, 4, ""), nullptr);
}

TEST(PF_DragData, ItemsFillTheFirstSlotThenChain)
{
    PF_DragData data(PF_DragData::kText, nullptr);
    EXPECT_EQ(data.ItemCount(), 0);
    data.AddData(new PF_String("one"), 4);
    // The first item fills the slot inside the object, so a single item makes no chain. Later ones
    // are linked at the end, which keeps the order of adding.
    EXPECT_EQ(data.fFirst.fNext, nullptr);
    data.AddData(new PF_String("two"), 4);
    data.AddData(new PF_String("three"), 6);
    ASSERT_EQ(data.ItemCount(), 3);
    EXPECT_STREQ(*static_cast<PF_String*>(data.fFirst.fNext->fNext->fData), "three");
}

TEST_F(PF_AppClipboardTest, ApplicationIconComesFromTheProgramsIcons)
{
    std::filesystem::create_directories(At("resources/Icons"));
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    ASSERT_TRUE(square.save(QString::fromStdString(At("resources/Icons/renderprogress.png"))));

    PF_App::SetApplicationIcon("renderprogress");
    // cacheKey() identifies the icon's content, so the same key after the second call shows that
    // an unknown name left the icon alone. The size check rules out comparing two empty icons.
    const qint64 shown = QGuiApplication::windowIcon().cacheKey();
    EXPECT_FALSE(QGuiApplication::windowIcon().availableSizes().isEmpty());
    PF_App::SetApplicationIcon("no such icon");
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), shown);
}

TEST_F(PF_AppClipboardTest, WithoutASessionBusThereIsNoDockProgress)
{
    const char* saved = getenv("DBUS_SESSION_BUS_ADDRESS");
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards `saved`
    // just tells whether the variable existed.
    const std::string kept = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + At("no-bus")).c_str(), 1);
    PF_App app("Zavo", nullptr, false);
    app.ShowDockProgressBar(nullptr);
    EXPECT_EQ(app.fDockProgress, nullptr);
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(PF_DockProgress, LauncherEntrySignal)
{
    const QDBusMessage shown = PFi_LauncherEntryUpdate(QStringLiteral("zavo.desktop"), 25, true);
    EXPECT_EQ(shown.type(), QDBusMessage::SignalMessage);
    EXPECT_EQ(shown.interface(), QStringLiteral("com.canonical.Unity.LauncherEntry"));
    EXPECT_EQ(shown.member(), QStringLiteral("Update"));
    ASSERT_EQ(shown.arguments().size(), 2);
    EXPECT_EQ(shown.arguments()[0].toString(), QStringLiteral("application://zavo.desktop"));
    const QVariantMap properties = shown.arguments()[1].toMap();
    EXPECT_DOUBLE_EQ(properties.value(QStringLiteral("progress")).toDouble(), 0.25);
    EXPECT_TRUE(properties.value(QStringLiteral("progress-visible")).toBool());
}

// Run by the test below inside a private session bus.
TEST(PF_DockProgressOnABus, DISABLED_TheBarIsMadeOnceAndReset)
{
    // QApplication refers to argc and argv for as long as it lives, so both are declared before it
    // and outlive it.
    int argc = 1;
    char name[] = "pf_ui_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    PF_App app("Zavo", nullptr, false);
    app.ShowDockProgressBar(nullptr);
    ASSERT_NE(app.fDockProgress, nullptr);
    PF_DockProgress* bar = app.fDockProgress.get();
    bar->SetValue(40);
    bar->Hide();
    app.ShowDockProgressBar(nullptr);
    EXPECT_EQ(app.fDockProgress.get(), bar);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_TRUE(bar->IsVisible());
    bar->SetValue(250);
    EXPECT_EQ(bar->Value(), 100);
}

TEST(PF_DockProgress, WithASessionBusTheBarIsMadeOnceAndReset)
{
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    ASSERT_FALSE(busRunner.isEmpty()) << "dbus-run-session (package dbus-daemon) is needed";
    QProcess run;
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    // The DISABLED_ prefix keeps the test out of normal runs, so both options are needed: one
    // admits disabled tests, the other picks this one. The filter must follow any renaming, since
    // googletest also exits with 0 when nothing matches.
    run.start(busRunner, {QStringLiteral("--"), self,
                          QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=PF_DockProgressOnABus.DISABLED_TheBarIsMadeOnceAndReset")});
    // Waits up to 60 seconds. dbus-run-session passes on the exit status of its child, which is
    // non-zero when an expectation failed there.
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().constData();
}

}  // namespace
