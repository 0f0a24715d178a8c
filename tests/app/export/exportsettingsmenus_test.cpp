// The export settings dialog with the format and preset menus and the
// animated GIF options pop-up.
#include "exporttestsupport.h"

#include "animgifpopup.h"
#include "exportqueuetable.h"
#include "exportsettingsdlog.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "zavoexportsettingsdatabase.h"

#include <gtest/gtest.h>

namespace {

// Checks that render options survive the trip through the export settings dialog: a test fills
// fOptions, MakeDialog builds a dialog on it and loads the controls, and UpdateData(true) reads
// the controls back into WorkingOptions, where the result is checked. The dialog gets the
// addresses of the fixture's members, which outlive the dialog each test holds locally. The
// queue's command table is tested without a dialog.
class ExportSettingsMenusTest : public ExportWindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first: it resets the globals and creates the application object
        // before the document is made.
        ExportWindowTest::SetUp();
        ZavoRenderMgr::InitRenderOptions(&fOptions);
        fDoc = MakeDocument(320, 240, 12);
        fDoc->SetPath(At("walk.zavo").c_str());
    }
    // Set fOptions before calling this, since the menus are filled here and later changes to it
    // would not show in them.
    std::unique_ptr<ExportSettingsDlog> MakeDialog()
    {
        auto dialog = std::make_unique<ExportSettingsDlog>(nullptr, std::vector<ZavoDoc*>{fDoc.get()}, &fOptions,
                                                           &fDatabase, false);
        dialog->UpdateData(false);
        return dialog;
    }

    ZavoRenderOptions fOptions;
    ZavoExportSettingsDatabase fDatabase{nullptr};
    std::unique_ptr<ZavoDoc> fDoc;
};

}  // namespace

// Older movie settings become the first video preset, shown as Video, never
// numbered pictures.
TEST_F(ExportSettingsMenusTest, EachFormatShowsItsKindAndPreset)
{
    const struct {
        const char* format;
        const char* kind;
        const char* preset;
    } cases[] = {
        {"Image|JPEG", "Image Sequence", "JPEG"},
        {"Image|PSD", "Image Sequence", "PSD"},
        {"Preset|AVI (MJPEG-PCM)", "Video", "AVI (MJPEG-PCM)"},
        {"Movie|QuickTime Movie", "Video", "MP4 (MPEG4-AAC)"},
        {"Movie|QuickTime Movie (H.264)", "Video", "MP4 (MPEG4-AAC)"},
        {"Movie|AVI Movie", "Video", "MP4 (MPEG4-AAC)"},
        {"Movie|Animated GIF", "Animated GIF", "Animated GIF"},
        {"Movie|SVG", "SVG", "SVG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Each row gets a new dialog, so no check mark is left over from the row before.
        fOptions.outputFormat = ZavoExportFormat::FromString(c.format);
        auto dialog = MakeDialog();
        EXPECT_STREQ(dialog->FormatMenu()->FirstCheckedLabel().Buffer(), c.kind);
        EXPECT_STREQ(dialog->PresetMenu()->FirstCheckedLabel().Buffer(), c.preset);
        // Reading back replaces an older name: "Movie|AVI Movie" goes in and "MP4 (MPEG4-AAC)"
        // comes out, as the preset menu showed.
        dialog->UpdateData(true);
        EXPECT_STREQ(dialog->WorkingOptions().outputFormat.fName.Buffer(), c.preset);
    }
}

TEST_F(ExportSettingsMenusTest, TheGIFOptionsTravelWithTheRenderOptions)
{
    fOptions.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    // The two switches get opposite values, so a mix-up between them would show at the end.
    fOptions.animGIF_numColors = 32;
    fOptions.animGIF_dithering = false;
    fOptions.animGIF_transparency = true;
    auto dialog = MakeDialog();
    AnimGIFPopup* gif = dialog->GIFOptions();
    EXPECT_TRUE(dialog->GIFOptionsButton()->IsEnabled());
    gif->UpdateData(false);
    EXPECT_EQ(gif->ColorsPopup()->Menu()->FirstCheckedMsg(), -996);
    // The old mark has to go, or two items would be checked and the first one found could still be
    // -996, the item for 32 colors.
    gif->ColorsPopup()->Menu()->UncheckAll();
    gif->ColorsPopup()->Menu()->SetChecked(-994, true);
    PF_Message chosen(-994);
    gif->HandleMessage(&chosen);  // reaches the dialog, which keeps going
    gif->UpdateData(true);        // as the pop-up closes
    // The pop-up was read first, so the dialog now passes on 128, the count behind item -994.
    dialog->UpdateData(true);
    EXPECT_EQ(dialog->WorkingOptions().animGIF_numColors, 128);
    EXPECT_FALSE(dialog->WorkingOptions().animGIF_dithering);
    EXPECT_TRUE(dialog->WorkingOptions().animGIF_transparency);
}

// The exporter queue's "Change Format" submenu lists every preset in the
// queue's ranges, and its commands turn back into formats.
TEST_F(ExportSettingsMenusTest, TheQueuesFormatCommandsNameEveryPreset)
{
    // The rows probe the edges of the ranges: 5750 and 5756 are images, while 5749 and 5757 just
    // outside them give no format.
    const struct {
        int command;
        const char* name;  // null: no format
        ZavoExportFormatType type;
    } cases[] = {
        {5749, nullptr, EXPORT_FORMAT_NONE},
        {5750, "PNG", EXPORT_FORMAT_IMAGE},
        {5756, "PSD", EXPORT_FORMAT_IMAGE},
        {5757, nullptr, EXPORT_FORMAT_NONE},
        {5800, "MP4 (MPEG4-AAC)", EXPORT_FORMAT_PRESET},
        {5802, nullptr, EXPORT_FORMAT_NONE},  // a separator
        {5817, "ASF (MJPEG-PCM)", EXPORT_FORMAT_PRESET},
        {5850, "Animated GIF", EXPORT_FORMAT_ANIMATED_GIF},
        {5851, "SVG", EXPORT_FORMAT_SVG},
        {5852, nullptr, EXPORT_FORMAT_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ZavoExportFormat* format = ExportQueueTable::FormatForCommand(c.command);
        // Both must be null or neither, so the name compared below is never null. A mismatch ends
        // the whole test, not just this row.
        ASSERT_EQ(format != nullptr, c.name != nullptr);
        if (format) {
            EXPECT_STREQ(format->fName.Buffer(), c.name);
            EXPECT_EQ(format->fType, c.type);
        }
    }
}
