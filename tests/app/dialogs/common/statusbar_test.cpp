// The status bar: its texts, and where a long left text is cut.
#include "statusbar.h"

#include "pf_controls_fixture.h"
#include "pf_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class StatusBarTest : public PF_ControlsTest {
protected:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 20;

    void SetUp() override
    {
        PF_ControlsTest::SetUp();
        fBar = Add(new StatusBar(FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM), 0, 0);
        fBar->SetShape(kWidth, kHeight);
        fBar->InitBackground();
    }
    // Whether the column holds any pixel other than the background between
    // the frame lines.
    bool ColumnHasText(int x) const
    {
        const PF_TestPixel background = Opaque(PF_ColorOps::WindowBackground);
        for (int y = 3; y < kHeight - 3; ++y)
            if (PixelOf(fBar, x, y) != background)
                return true;
        return false;
    }
    int RightmostTextColumn(int from, int to) const
    {
        for (int x = to; x >= from; --x)
            if (ColumnHasText(x))
                return x;
        return -1;
    }

    StatusBar* fBar = nullptr;
};

}  // namespace

TEST_F(StatusBarTest, NoneClearsATextAndTheBarRedrawsAtOnce)
{
    fBar->SetTextLeft("Select Points");
    EXPECT_STREQ(fBar->TextLeft().Buffer(), "Select Points");
    EXPECT_GT(RightmostTextColumn(4, kWidth / 2), 4);
    fBar->SetTextLeft(nullptr);
    fBar->SetTextRight(nullptr);
    EXPECT_STREQ(fBar->TextLeft().Buffer(), "");
    EXPECT_STREQ(fBar->TextRight().Buffer(), "");
    EXPECT_EQ(RightmostTextColumn(4, kWidth - 5), -1);
}

TEST_F(StatusBarTest, ALongLeftTextStopsTwentyPixelsBeforeTheRightText)
{
    const std::string longText(200, 'W');
    fBar->SetTextLeft(longText.c_str());
    const int alone = RightmostTextColumn(4, kWidth - 5);
    EXPECT_LE(alone, kWidth - 1 - 20);
    EXPECT_GE(alone, kWidth - 1 - 20 - 2) << "the text runs up to the cut";

    fBar->SetTextRight("Frame 12");
    const int rightWidth = PF_App::gRegularFont->StringWidth("Frame 12", false);
    const int cut = kWidth - 1 - 20 - rightWidth;
    const int rightStart = kWidth - 1 - 16 - rightWidth + 1;
    EXPECT_LE(RightmostTextColumn(4, rightStart - 1), cut);
    EXPECT_GE(RightmostTextColumn(4, rightStart - 1), cut - 2);
    EXPECT_EQ(RightmostTextColumn(kWidth - 16, kWidth - 5), -1) << "the right text ends 16 pixels from the edge";
    EXPECT_GT(RightmostTextColumn(rightStart, kWidth - 17), rightStart) << "the right text is drawn whole";
}

// In a bar too narrow for the right text the left one has no room at all: it
// must not show through where the right text runs past the left end.
TEST_F(StatusBarTest, ALeftTextWithoutRoomIsNotDrawn)
{
    const std::string wide(80, 'M');
    ASSERT_GT(PF_App::gRegularFont->StringWidth(wide.c_str(), false), kWidth);
    fBar->SetTextRight(wide.c_str());
    std::vector<PF_TestPixel> alone;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            alone.push_back(PixelOf(fBar, x, y));
    fBar->SetTextLeft("WWWWWWWW");
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, ++i)
            ASSERT_EQ(PixelOf(fBar, x, y), alone[i]) << x << "," << y;
}
