// Style documents written from the document window, and their thumbnails:
// the grid each number of styles takes, each cell showing its own style's
// fill, and the badge that counts the styles past eight.
#include "filesizelimit.h"
#include "m_style.h"
#include "pf_error.h"
#include "pf_font.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_baseimage.h"
#include "stylethumbnail.h"
#include "zavocommands.h"
#include "zavowndlifecycletest.h"

#include <cerrno>
#include <sys/stat.h>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Distinct fills: red, green, blue and so on around the hue circle.
rgb_color FillOf(int i)
{
    const rgb_color colours[] = {{220, 30, 30, 255},  {30, 180, 30, 255}, {30, 30, 220, 255},
                                 {200, 200, 30, 255}, {30, 200, 200, 255}, {200, 30, 200, 255},
                                 {120, 60, 20, 255},  {20, 60, 120, 255},  {90, 90, 90, 255}};
    return colours[i % 9];
}

PF_TestPixel PixelOf(const PF_BaseImage& image, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(image.fPixels) + y * image.fRowBytes + x * 4;
    return PF_TestPixel{p[0], p[1], p[2], p[3]};
}

bool IsNear(const PF_TestPixel& pixel, const rgb_color& colour)
{
    return pixel.a == 255 && std::abs(pixel.r - colour.r) < 12 && std::abs(pixel.g - colour.g) < 12 &&
           std::abs(pixel.b - colour.b) < 12;
}

}  // namespace

class ZavoWndStyleDocumentTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        ASSERT_TRUE(PF_Font::InitFreeType());  // as the program does: the badge's font is the system's
        // The program's own template, where the harness's resources are.
        fs::create_directories(At("resources/ZavoFiles"));
        fs::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/ZavoFiles/style_thumb.orva",
                      At("resources/ZavoFiles/style_thumb.orva"));
        Open();
        Send(MainCommand::kFileNew);
    }
    ZavoDoc* Doc() const { return Window()->CurrentDocument(); }
    void AddStyles(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* style = new M_Style(0);
            style->fName = ("Style " + std::to_string(i + 1)).c_str();
            style->fFillCol.SetValue(0, FillOf(i));
            Doc()->AddStyle(style);
        }
    }
    std::unique_ptr<PF_BaseImage> Thumbnail()
    {
        PF_BaseImage* image = nullptr;
        Window()->GenerateThumbnailForStyles(Doc(), &image);
        return std::unique_ptr<PF_BaseImage>(image);
    }
    // The style names of a saved style document, in its order.
    static std::vector<std::string> StylesIn(const std::string& path)
    {
        ZavoDoc doc;
        PF_Error* error = nullptr;
        (void)doc.Load(path.c_str(), true, false, &error);
        delete error;
        std::vector<std::string> names;
        for (int i = 0; i < doc.CountStyles(); ++i)
            names.emplace_back(doc.Style(i)->fName.Buffer());
        return names;
    }
};

TEST(StyleThumbnailLayout, GridsForEachNumberOfStyles)
{
    const struct {
        int styles, cells, columns, cell, width, height, secondRowX;
    } kLayouts[] = {
        {1, 1, 1, 400, 400, 400, -1}, {2, 2, 2, 200, 400, 200, -1}, {3, 3, 2, 200, 400, 400, 100},
        {4, 4, 2, 200, 400, 400, 0},  {5, 5, 3, 133, 399, 266, 66}, {6, 6, 3, 133, 399, 266, 0},
        {7, 7, 4, 100, 400, 200, 50}, {8, 8, 4, 100, 400, 200, 0},  {9, 7, 4, 100, 400, 200, 0},
        {40, 7, 4, 100, 400, 200, 0},
    };
    for (const auto& entry : kLayouts) {
        SCOPED_TRACE(entry.styles);
        const StyleThumbnail::Layout layout = StyleThumbnail::LayoutFor(entry.styles);
        EXPECT_EQ(layout.cells, entry.cells);
        EXPECT_EQ(layout.columns, entry.columns);
        EXPECT_EQ(layout.cellSize, entry.cell);
        EXPECT_EQ(layout.width, entry.width);
        EXPECT_EQ(layout.height, entry.height);
        const PF_Point last = StyleThumbnail::CellCorner(layout, layout.cells - 1);
        if (entry.secondRowX >= 0) {
            const PF_Point second = StyleThumbnail::CellCorner(layout, layout.columns);
            EXPECT_EQ(second.x, entry.secondRowX);
            EXPECT_EQ(second.y, entry.cell);
        }
        EXPECT_LE(last.x + entry.cell, entry.width);
        EXPECT_LE(last.y + entry.cell, entry.height);
    }
}

// Each cell shows its own style's fill at its centre and nothing outside its
// shape; the cells the grid leaves free stay clear.
TEST_F(ZavoWndStyleDocumentTest, EachCellShowsItsStyle)
{
    for (const int count : {1, 3, 5, 9}) {
        SCOPED_TRACE(count);
        while (Doc()->CountStyles() > 0) {
            M_Style* style = Doc()->Style(0);
            Doc()->RemoveStyle(style, nullptr);
            delete style;
        }
        AddStyles(count);
        const std::unique_ptr<PF_BaseImage> image = Thumbnail();
        ASSERT_NE(image, nullptr);
        const StyleThumbnail::Layout layout = StyleThumbnail::LayoutFor(count);
        EXPECT_EQ(image->fWidth, layout.width);
        EXPECT_EQ(image->fHeight, layout.height);
        for (int i = 0; i < layout.cells; ++i) {
            const PF_Point corner = StyleThumbnail::CellCorner(layout, i);
            const int half = layout.cellSize / 2;
            EXPECT_TRUE(IsNear(PixelOf(*image, corner.x + half, corner.y + half), FillOf(i)))
                << "cell " << i << ": " << PixelOf(*image, corner.x + half, corner.y + half);
            EXPECT_EQ(PixelOf(*image, corner.x + 1, corner.y + 1).a, 0) << "cell " << i;
        }
        if (count == 3) {  // the second row's first cell is centred: its left stays clear
            EXPECT_EQ(PixelOf(*image, 50, 300).a, 0);
        }
    }
}

TEST_F(ZavoWndStyleDocumentTest, MoreThanEightStylesShowTheirNumberInTheEighthCell)
{
    AddStyles(9);
    const std::unique_ptr<PF_BaseImage> image = Thumbnail();
    ASSERT_NE(image, nullptr);
    int red = 0, yellow = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 300; x < 400; ++x) {
            const PF_TestPixel p = PixelOf(*image, x, y);
            red += p.a == 255 && p.r == 255 && p.g == 0 && p.b == 0;
            yellow += p.a == 255 && p.r == 255 && p.g == 255 && p.b == 0;
        }
    EXPECT_GT(red, 1000);  // the badge fills a good part of the cell
    EXPECT_GT(yellow, 50);  // and the digit shows on it
    // The badge is centred: the cell's corners stay clear.
    EXPECT_EQ(PixelOf(*image, 301, 101).a, 0);
    EXPECT_EQ(PixelOf(*image, 398, 198).a, 0);
}

TEST_F(ZavoWndStyleDocumentTest, WithoutStylesOrTemplate)
{
    const std::unique_ptr<PF_BaseImage> empty = Thumbnail();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->fWidth, 400);
    EXPECT_EQ(empty->fHeight, 400);
    AddStyles(2);
    fs::remove(At("resources/ZavoFiles/style_thumb.orva"));
    EXPECT_EQ(Thumbnail(), nullptr);
    // The style document is written without a thumbnail then.
    Window()->HandleExportStylesToDocument(Doc(), At("plain").c_str(), false, true);
    EXPECT_EQ(StylesIn(At("plain.zavostyle")), (std::vector<std::string>{"Style 2", "Style 1"}));
}

TEST_F(ZavoWndStyleDocumentTest, ExportingNamesAsksAndKeepsTheOldFile)
{
    Window()->HandleExportStylesToDocument(Doc(), At("Look").c_str(), false, true);
    EXPECT_EQ(Messages(), "There are no styles available to export.");
    EXPECT_FALSE(fs::exists(At("Look.zavostyle")));
    EXPECT_FALSE(fs::exists(At("Look")));

    AddStyles(3);
    gAlerts.clear();
    Window()->HandleExportStylesToDocument(Doc(), At("Look").c_str(), false, true);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(StylesIn(At("Look.zavostyle")), (std::vector<std::string>{"Style 3", "Style 2", "Style 1"}));

    const std::string before = Read(At("Look.zavostyle"));
    Doc()->Style(0)->fName = "Renamed";
    AnswerAlert(1);  // Cancel
    Window()->HandleExportStylesToDocument(Doc(), At("Look.zavostyle").c_str(), false, true);
    EXPECT_EQ(Messages(), "Look.zavostyle already exists!");
    EXPECT_EQ(gAlerts[0].fExplanation, "Do you want to overwrite the existing file?");
    EXPECT_EQ(Read(At("Look.zavostyle")), before);

    gAlerts.clear();
    AnswerAlert(0);  // Continue
    Window()->HandleExportStylesToDocument(Doc(), At("Look.zavostyle").c_str(), false, true);
    EXPECT_EQ(StylesIn(At("Look.zavostyle")), (std::vector<std::string>{"Style 3", "Style 2", "Renamed"}));
}

TEST_F(ZavoWndStyleDocumentTest, SelectedOnlyTakesTheStylesTheSelectionUses)
{
    AddStyles(3);
    // The current layer's shapes use none of the styles.
    Window()->HandleExportStylesToDocument(Doc(), At("used.zavostyle").c_str(), true, false);
    EXPECT_TRUE(fs::exists(At("used.zavostyle")));
    EXPECT_TRUE(StylesIn(At("used.zavostyle")).empty());
    // "Export All" wins over the selection.
    Window()->HandleExportStylesToDocument(Doc(), At("all.zavostyle").c_str(), true, true);
    EXPECT_EQ(StylesIn(At("all.zavostyle")).size(), 3u);
}

// The old style document stays whole when the new one cannot be written.
TEST_F(ZavoWndStyleDocumentTest, AFailedSaveKeepsTheOldDocument)
{
    AddStyles(2);
    Window()->HandleExportStylesToDocument(Doc(), At("kept.zavostyle").c_str(), false, true);
    const std::string before = Read(At("kept.zavostyle"));
    AddStyles(5);
    AnswerAlert(0);  // Continue
    {
        const FileSizeLimit limit(64);
        Window()->HandleExportStylesToDocument(Doc(), At("kept.zavostyle").c_str(), false, true);
    }
    EXPECT_NE(Messages().find("Error! Could not save file."), std::string::npos) << Messages();
    ASSERT_FALSE(gAlerts.empty());
    // The alert names the file and the system's reason.
    EXPECT_NE(gAlerts.back().fDetail.find("\"kept.zavostyle\""), std::string::npos) << gAlerts.back().fDetail;
    EXPECT_NE(gAlerts.back().fDetail.find(std::strerror(EFBIG)), std::string::npos) << gAlerts.back().fDetail;
    EXPECT_EQ(Read(At("kept.zavostyle")), before);
}

// A close from the document's tab while the overwrite question is up waits
// until the styles have been read from the document and written.
TEST_F(ZavoWndStyleDocumentTest, ADocumentClosedFromItsTabWhileAskedStillGivesItsStyles)
{
    AddStyles(2);
    Window()->HandleExportStylesToDocument(Doc(), At("Look.zavostyle").c_str(), false, true);
    AddStyles(1);
    ZavoDoc* doc = Doc();
    bool openWhileAsked = false;
    gWhileAlertShows = [this, doc, &openWhileAsked] {
        PF_Message notice(AppNotice::kDocumentClosed);
        notice.SetPtr("ZavoDoc", doc);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
        ProcessEvents();
        openWhileAsked = Window()->DocumentCount() == 1;
    };
    AnswerAlert(0);  // Continue
    Window()->HandleExportStylesToDocument(doc, At("Look.zavostyle").c_str(), false, true);
    EXPECT_TRUE(openWhileAsked);
    EXPECT_EQ(StylesIn(At("Look.zavostyle")), (std::vector<std::string>{"Style 1", "Style 2", "Style 1"}));
    ProcessEvents();
    EXPECT_EQ(Window()->DocumentCount(), 0) << "the close waited, and then went ahead";
}

// A folder under the style document's name is reported and stays; a pipe is
// asked about like a file and, on Continue, neither waited on nor replaced:
// the save fails as one that cannot replace its file.
TEST_F(ZavoWndStyleDocumentTest, AFolderOrAPipeInTheDocumentsPlace)
{
    AddStyles(2);
    fs::create_directories(At("folder.zavostyle"));
    Window()->HandleExportStylesToDocument(Doc(), At("folder.zavostyle").c_str(), false, true);
    EXPECT_NE(Messages().find("Error! Could not"), std::string::npos) << Messages();
    EXPECT_TRUE(fs::is_directory(At("folder.zavostyle")));

    ASSERT_EQ(mkfifo(At("pipe.zavostyle").c_str(), 0600), 0);
    gAlerts.clear();
    AnswerAlert(0);  // Continue
    Window()->HandleExportStylesToDocument(Doc(), At("pipe.zavostyle").c_str(), false, true);
    EXPECT_EQ(Messages(), "pipe.zavostyle already exists! | Error! Could not save file.");
    EXPECT_EQ(fs::status(At("pipe.zavostyle")).type(), fs::file_type::fifo);
}
