// The preview pane's texts that need no panel: sizes in decimal units in any
// locale, and the tags offered from the general tags preference.
#include "librarypreview.h"

#include <gtest/gtest.h>

TEST(LibraryPreview, SizesUseDecimalUnitsAndAPointInEveryLocale)
{
    struct Case {
        int64_t bytes;
        const char* shown;
    };
    const Case cases[] = {
        {0, "0 bytes"},           {999, "999 bytes"},      {1000, "1.0 KB"},
        {999999, "1000.0 KB"},    {1536000, "1.54 MB"},    {999999999, "1000.00 MB"},
        {2500000000, "2.5 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryPreview::FormatFileSize(c.bytes), c.shown) << c.bytes;
}

TEST(LibraryPreview, TagsAreSplitAtCommasSortedAndKeptOnce)
{
    using Tags = std::vector<std::string>;
    EXPECT_EQ(LibraryPreview::TagsMenuItems("b,a,b"), (Tags {"a", "b"}));
    EXPECT_EQ(LibraryPreview::TagsMenuItems("walk, run"), (Tags {" run", "walk"})) << "pieces are not trimmed";
    EXPECT_EQ(LibraryPreview::TagsMenuItems(""), Tags {});
}
