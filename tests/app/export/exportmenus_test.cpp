// The export format and preset menus: what they list, the ids they give and
// how format names map back to kinds.
#include "exportformatmenu.h"
#include "exportpresetmenu.h"

#include "pf_qtapplication_fixture.h"
#include "zavoexportformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared helpers for the tests below, which build real menus and compare them as flat lists of
// strings. A test gives a preset menu its id ranges, builds one group into it, then checks the
// items, the formats found by id, or the checked entries. Ranges go in before the build, because
// the expected ids start at each range's first id and the range ends decide which entries appear.
class ExportMenusTest : public PF_QtApplicationTest {
protected:
    // The export settings dialog's ranges.
    static void SetRanges(ExportPresetMenu& menu, int imageWidth = 50, int mediaWidth = 50)
    {
        // Both ends are inclusive, hence the - 1: a width of 3 gives 6700 to 6702. The default
        // width of 50 ends at 6749, right below the first media id, so a larger imageWidth would
        // overlap the media range.
        menu.fImageSequenceFirstID = 6700;
        menu.fImageSequenceLastID = 6700 + imageWidth - 1;
        menu.fMediaFirstID = 6750;
        menu.fMediaLastID = 6750 + mediaWidth - 1;
        menu.fOtherFirstID = 6800;
        menu.fOtherLastID = 6849;
    }
    // Each item as "id text" ("-" for a separator).
    static std::vector<std::string> Items(const PF_Menu& menu)
    {
        std::vector<std::string> items;
        for (int i = 0; i < menu.CountItems(); ++i) {
            const PF_MenuItem* item = menu.ItemAt(i);
            // An empty text is what marks a separator here. Its command id is dropped, so these
            // lists say nothing about the ids separators carry.
            items.push_back(item->fText.IsEmpty() ? "-" : std::to_string(item->fCommand) + " " + item->fText.Buffer());
        }
        return items;
    }
};

}  // namespace

TEST_F(ExportMenusTest, TheFormatMenuListsTheFourKinds)
{
    ExportFormatMenu formats("Format", 6500);
    // The ids are not consecutive: the first two kinds count up from the 6500 passed in, while the
    // last two sit at 6604 and 6605.
    EXPECT_EQ(Items(formats), (std::vector<std::string>{"6500 Image Sequence", "-", "6501 Video", "-",
                                                        "6604 Animated GIF", "6605 SVG"}));
}

TEST_F(ExportMenusTest, ImageSequencesStopAtTheRangeButPSDAlwaysFollows)
{
    ExportPresetMenu menu("Presets");
    SetRanges(menu, 3);
    menu.BuildPresets(kExportPresetsImageSequence);
    // The range ends at 6702, so the entries for 6703 to 6705 are left out. PSD still appears and
    // keeps 6706, its place in the full list, instead of moving up to 6703.
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"6700 PNG", "6701 JPEG", "6702 BMP", "6706 PSD"}));
    ASSERT_EQ(menu.CountFormats(), 4);
    EXPECT_EQ(menu.FormatWithID(6706)->fType, EXPORT_FORMAT_IMAGE);
    EXPECT_STREQ(menu.FormatWithID(6706)->fName.Buffer(), "PSD");
    EXPECT_EQ(menu.FormatWithID(6703), nullptr);
}

TEST_F(ExportMenusTest, MediaPresetsKeepTheirTableIndexAndSeparators)
{
    ExportPresetMenu menu("Presets");
    SetRanges(menu);
    menu.BuildPresets(kExportPresetsMedia);
    const std::vector<std::string> items = Items(menu);
    // Stops the test on a wrong size, since the indexing below would otherwise read past the end
    // of the vector.
    ASSERT_EQ(items.size(), 18u);
    for (int separator : {2, 4, 9, 13})
        EXPECT_EQ(items[static_cast<size_t>(separator)], "-") << separator;
    EXPECT_EQ(items[0], "6750 MP4 (MPEG4-AAC)");
    EXPECT_EQ(items[5], "6755 MOV (ZadRes alpha-ALAC)");
    EXPECT_EQ(items[17], "6767 ASF (MJPEG-PCM)");
    // Separators are not formats: 18 items less 4 separators leaves 14. They do use up an id,
    // which is why item 17 is 6767.
    EXPECT_EQ(menu.CountFormats(), 14);
    EXPECT_EQ(menu.FormatWithID(6750)->fType, EXPORT_FORMAT_PRESET);

    ExportPresetMenu narrow("Presets");
    SetRanges(narrow, 50, 4);  // ids 6750 ... 6753: entries 0 to 3
    narrow.BuildPresets(kExportPresetsMedia);
    // The separator takes 6752, so four ids yield only three formats.
    EXPECT_EQ(Items(narrow), (std::vector<std::string>{"6750 MP4 (MPEG4-AAC)", "6751 MP4 (H.265-AAC)", "-",
                                                       "6753 M4V (MPEG4-AAC)"}));
}

TEST_F(ExportMenusTest, EveryGroupBuildsItsOwnItems)
{
    const struct {
        ExportMenuPresetGroup group;
        std::vector<std::string> items;
    } cases[] = {
        {kExportPresetsAnimatedGIF, {"6800 Animated GIF"}},
        {kExportPresetsSVG, {"6800 SVG"}},
        {kExportPresetsReserved3, {}},
        {kExportPresetsReserved4, {}},
        {kExportPresetsReserved5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        ExportPresetMenu menu("Presets");
        SetRanges(menu);
        menu.BuildPresets(c.group);
        EXPECT_EQ(Items(menu), c.items);
        // These groups hold no separators, so items and formats match in number; the reserved
        // groups give zero for both.
        EXPECT_EQ(menu.CountFormats(), static_cast<int>(c.items.size()));
    }
    ExportPresetMenu all("Presets");
    SetRanges(all);
    all.BuildPresets(kExportPresetsAll);
    const std::vector<std::string> items = Items(all);
    // Image sequences, a separator, media, a separator, then the two single formats: 29 items,
    // with the joins at 7 and 7 + 1 + 18 = 26.
    ASSERT_EQ(items.size(), 7u + 1 + 18 + 1 + 2);
    EXPECT_EQ(items[7], "-");
    EXPECT_EQ(items[26], "-");
    EXPECT_EQ(items[27], "6800 Animated GIF");
    // SVG gets 6801 here but 6800 when built alone, because it shares the third range with
    // Animated GIF. An id in that range therefore identifies a format only within the menu that
    // was built.
    EXPECT_EQ(items[28], "6801 SVG");
    EXPECT_EQ(all.FormatWithID(6801)->fType, EXPORT_FORMAT_SVG);
}

TEST_F(ExportMenusTest, FormatNamesMapToTheKindThatOwnsThem)
{
    ExportFormatMenu formats("Format", 6500);
    const struct {
        const char* name;
        int id;
    } cases[] = {
        {"PNG", 6500},
        {"WebP", 6500},
        {"png", 6500},  // exact: a name in another case is not an image format, and falls to the end
        {"PSD", 6500},
        {"", 6500},
        {nullptr, 6500},
        {"AVI Movie", 6601},
        {"Animated GIF", 6604},
        {"SVG", 6605},
        {"MP4 (MPEG4-AAC)", 6501},
        {"ASF (MJPEG-PCM)", 6501},
        // Older movie settings go to the video presets rather than to pictures.
        {"QuickTime Movie", 6501},
        {"QuickTime Movie (H.264)", 6501},
        {"QuickTime Movi", 6500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Unknown, empty and null names all end at 6500. AVI Movie returns 6601 although the
        // format menu has no item with that id, a case the update test below also covers.
        EXPECT_EQ(formats.GetFormatMessageIDForPresetName(c.name), c.id);
    }
    EXPECT_TRUE(IsPresetNameEqual(nullptr, ""));
    EXPECT_FALSE(IsPresetNameEqual("svg", "SVG"));
}

TEST_F(ExportMenusTest, UpdatingThePresetsFollowsTheCheckedKind)
{
    ExportFormatMenu formats("Format", 6500);
    const struct {
        int checked;  // 0: none
        std::string firstChecked;
        int count;
        int kind;  // checked in the format menu afterwards
    } cases[] = {
        {6500, "PNG", 7, 6500},
        {6501, "MP4 (MPEG4-AAC)", 18, 6501},
        {6604, "Animated GIF", 1, 6604},
        {6605, "SVG", 1, 6605},
        {6601, "MP4 (MPEG4-AAC)", 18, 6501},  // no item carries it: Video, whose presets are shown
        {0, "MP4 (MPEG4-AAC)", 18, 6501},
    };
    // One preset menu serves all the cases, so each update must replace the previous items: the
    // count goes from 7 to 18 to 1, not to a running sum.
    ExportPresetMenu presets("Presets");
    SetRanges(presets);
    presets.BuildPresets(kExportPresetsAll);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checked);
        // Clears the kind left checked by the previous case; without this the last case, which
        // checks nothing, would start with 6501 still checked.
        formats.UncheckAll();
        if (c.checked)
            formats.SetChecked(c.checked, true);
        formats.UpdatePresetMenu(&presets);
        EXPECT_EQ(presets.CountItems(), c.count);
        // The update can also change the format menu itself: with 6601 or nothing checked
        // beforehand, 6501 is checked afterwards.
        EXPECT_EQ(formats.FirstCheckedMsg(), c.kind);
        EXPECT_EQ(presets.FirstCheckedLabel(), PF_String(c.firstChecked.c_str()));
        // Goes from the checked item's id back to its format, proving that the rebuilt items and
        // the format lookup agree. The null check must precede the use of the name.
        const ZavoExportFormat* chosen = presets.FormatWithID(presets.FirstCheckedMsg());
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen->fName.Buffer(), c.firstChecked.c_str());
    }
    // A null preset menu is accepted; the test only requires that the call returns normally.
    formats.UpdatePresetMenu(nullptr);
}
