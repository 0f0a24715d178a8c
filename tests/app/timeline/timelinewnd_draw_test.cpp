// Painting the timeline: the ruler, the markers and hidden-frame tints, the
// rows in the channels mode, the key glyphs, and the quick playback form.
#include "animstring.h"
#include "bonelayer.h"
#include "imagelayer.h"
#include "pf_alert.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_imageio.h"
#include "pf_imageops.h"
#include "pf_keys.h"
#include "pf_labellayercolor.h"
#include "pf_scrollbar.h"
#include "timelinekeyglyphs.h"
#include "timelinetest.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Hex(rgb_color c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

int Int(const std::string& word) { return std::stoi(word); }

}  // namespace

class TimelineDrawTest : public TimelineTest {
protected:
    // The frame numbers of the ruler, in drawing order: texts in 32-pixel boxes.
    std::vector<int> RulerNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& words : Entries("text")) {
            if (words.size() == 7 && Int(words[4]) - Int(words[2]) == 32)
                numbers.push_back(Int(words[1]));
        }
        return numbers;
    }
    std::set<std::string> Texts() const
    {
        std::set<std::string> texts;
        for (const auto& words : Entries("text"))
            texts.insert(words[1]);
        return texts;
    }
    int CountWithColor(const char* kind, rgb_color color) const
    {
        int count = 0;
        for (const auto& words : Entries(kind))
            count += words.back() == Hex(color);
        return count;
    }
    // Pixels of the rows area (panel coordinates times the scale).
    std::vector<uint32_t> RowsAreaPixels(int scale) const
    {
        const PF_Rect k = fPanel->KeyframeRect();
        std::vector<uint32_t> pixels;
        for (int y = k.top * scale; y <= k.bottom * scale; ++y) {
            for (int x = k.left * scale; x <= k.right * scale; ++x) {
                const uint8_t* p = fSurface.PixelAddress(x, y);
                pixels.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            }
        }
        return pixels;
    }
};

TEST_F(TimelineDrawTest, TheRulerNumbersFramesByFrameWidthAndRate)
{
    const struct {
        int frameWidth;
        float fps;
        std::vector<int> first;
    } cases[] = {
        {16, 24.0f, {0, 3, 6, 9}},
        {16, 30.0f, {0, 3, 6, 9}},
        {8, 24.0f, {0, 6, 12, 18}},
        {8, 25.0f, {0, 5, 10, 15}},
        {4, 24.0f, {0, 12, 24, 36}},
        {1, 50.0f, {0, 40, 80, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameWidth << " at " << c.fps);
        fDoc->SetFps(c.fps);
        MakePanel(1200);
        fPanel->fFrameWidth = c.frameWidth;
        Redraw();
        const std::vector<int> numbers = RulerNumbers();
        ASSERT_GE(numbers.size(), 4u);
        EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 4), c.first);
    }
}

TEST_F(TimelineDrawTest, FrameZeroIsNumberedInTheHighlightColour)
{
    MakePanel();
    Redraw();
    for (const auto& words : Entries("text")) {
        if (words.size() == 7 && Int(words[4]) - Int(words[2]) == 32) {
            EXPECT_EQ(words[6], Hex(words[1] == "0" ? PF_ColorOps::HighlightColor : PF_ColorOps::Text)) << words[1];
        }
    }
}

TEST_F(TimelineDrawTest, TheSecondsAreLabelledInSecondsOrTimeCode)
{
    const struct {
        bool smpte;
        const char* label;
    } cases[] = {{false, "3725"}, {true, "01:02:05:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZavoGlobals::UseSMPTE = c.smpte;
        MakePanel();
        fPanel->SetFrame(3725 * 24, false);
        Redraw();
        EXPECT_EQ(Texts().count(c.label), 1u);
    }
}

// The frame-interval lines count from the document's start frame, also from
// one before frame 0 (a document file may carry any start).
TEST_F(TimelineDrawTest, TheFrameIntervalLinesCountFromTheStartFrame)
{
    const struct {
        int start;
        std::vector<int> first;  // the first frames with a line, whole seconds aside
    } cases[] = {{1, {1, 6, 11}}, {3, {3, 8, 13}}, {-3, {2, 7, 12}}, {-4, {1, 6, 11}}};
    ZavoGlobals::TimelineFrameInterval = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        fDoc->SetStartFrame(c.start);
        MakePanel();
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        const int fw = fPanel->fFrameWidth, lw = fPanel->LabelWidth();
        std::set<int> frames;
        for (const auto& words : Entries("line")) {
            const int x = Int(words[1]);
            if (words[1] == words[3] && Int(words[2]) == k.top + fPanel->fRowHeight && Int(words[4]) == k.bottom &&
                (x - lw) % fw == 0 && ((x - lw) / fw - 1) % 24 != 0)
                frames.insert((x - lw) / fw - 1);
        }
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(std::vector<int>(frames.begin(), std::next(frames.begin(), 3)), c.first);
    }
}

TEST_F(TimelineDrawTest, RatesBelowOneFrameASecondDrawNoSecondsGrid)
{
    for (float fps : {0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(fps);
        fDoc->fFps = fps;
        fDoc->fTimelineMarkers.SetValue(3, "M");
        fDoc->fTimelineMarkers.SetKeyInterp(3, INTERP_SMOOTH, 0.0f, 0.0f);
        MakePanel();
        Redraw();  // must end: the seconds step would not advance
        EXPECT_FALSE(fLog.empty());
    }
}

TEST_F(TimelineDrawTest, ADocumentMarkerWithoutHoldShowsTwoLinesAndALayerMarkerNothing)
{
    const rgb_color label = PF_LabelLayerColor::Shared()->ColorAt(1);
    InterpSetting setting;
    fDoc->fTimelineMarkers.SetValue(10, "Doc");
    fDoc->fTimelineMarkers.GetKeyInterp(10, setting);
    setting.tags = 1;
    setting.hold = 0;
    fDoc->fTimelineMarkers.SetKeyInterp(10, setting);
    fLayer->fTimelineMarkers.SetValue(14, "Layer");
    fLayer->fTimelineMarkers.SetKeyInterp(14, setting);
    MakePanel();
    Redraw();
    rgb_color faint = label;
    faint.a = 50;
    EXPECT_EQ(CountWithColor("line", label), 2);
    EXPECT_EQ(CountWithColor("fill", faint), 0);
    EXPECT_EQ(CountWithColor("frame", label), 0);
}

// A document may carry any hold and a layer any timing offset: the marks
// still sit on their own side of the marker or the view.
TEST_F(TimelineDrawTest, HoldsAndOffsetsAtTheEndsOfTheIntRangeDrawOnTheirOwnSide)
{
    const rgb_color label = PF_LabelLayerColor::Shared()->ColorAt(1);
    rgb_color faint = label;
    faint.a = 50;
    InterpSetting setting;
    fDoc->fTimelineMarkers.SetValue(10, "Doc");
    fDoc->fTimelineMarkers.GetKeyInterp(10, setting);
    setting.tags = 1;
    setting.hold = INT_MAX;
    fDoc->fTimelineMarkers.SetKeyInterp(10, setting);
    const struct {
        int offset;
        bool handleRightOfView;
    } cases[] = {{INT_MIN, true}, {INT_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        fLayer->SetTimingOffset(c.offset);
        MakePanel();
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        const auto triangles = Entries("triangle");
        ASSERT_EQ(triangles.size(), 1u);
        EXPECT_EQ(Int(triangles[0][1]) > k.right, c.handleRightOfView);
        EXPECT_EQ(Int(triangles[0][1]) < k.left, !c.handleRightOfView);
        const int x0 = fPanel->LabelWidth() + fPanel->fFrameWidth * 11;
        int holds = 0;
        for (const auto& words : Entries("fill")) {
            if (words.back() != Hex(faint))
                continue;
            ++holds;
            EXPECT_EQ(Int(words[1]), x0);
            EXPECT_GT(Int(words[3]), k.right);  // the hold reaches past the view
        }
        EXPECT_EQ(holds, 1);
    }
}

// A document's range comes from its file as it stands: ends anywhere in the
// int range shade the ruler from where they lie, or not at all.
TEST_F(TimelineDrawTest, ADocumentRangeAtTheEndsOfTheIntRangeShadesTheRulerItCovers)
{
    const struct {
        int start, end;
        bool shaded;
        int left, right;  // frames; -1: the ruler's edge
    } cases[] = {{INT_MIN, INT_MAX, true, -1, -1}, {5, INT_MAX, true, 5, -1}, {INT_MIN, 1, true, -1, 1},
                 {INT_MAX, INT_MAX, false, 0, 0}, {INT_MAX - 1, INT_MIN, false, 0, 0}};
    rgb_color range = PF_ColorOps::Selection;
    range.a = 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        fDoc->SetStartFrame(c.start);
        fDoc->SetEndFrame(c.end);
        MakePanel();
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        std::vector<std::vector<std::string>> fills;
        for (const auto& words : Entries("fill")) {
            if (words.back() == Hex(range) && Int(words[2]) < k.top)
                fills.push_back(words);
        }
        ASSERT_EQ(fills.size(), c.shaded ? 1u : 0u);
        if (!c.shaded)
            continue;
        const auto x = [&](int frame) { return fPanel->LabelWidth() + fPanel->fFrameWidth * (frame + 1); };
        EXPECT_EQ(Int(fills[0][1]), c.left < 0 ? k.left : x(c.left));
        EXPECT_EQ(Int(fills[0][3]), c.right < 0 ? k.right : x(c.right));
    }
}

// A start after the end, from a file or from an end of 0 that stands for an
// animation shorter than the start, is an empty range: no frames are shaded
// as the document's.
TEST_F(TimelineDrawTest, AStartAfterTheEndShadesNoFramesAsTheDocumentsRange)
{
    const struct {
        int start, end, endShown;
    } cases[] = {{30, 10, 10}, {30, 0, 12}, {12, 12, 12}};
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    rgb_color range = PF_ColorOps::Selection;
    range.a = 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        fDoc->SetStartFrame(c.start);
        fDoc->SetEndFrame(c.end);
        MakePanel();
        Redraw();
        ASSERT_EQ(fPanel->fEndFrame, c.endShown);
        const PF_Rect k = fPanel->KeyframeRect();
        int shaded = 0;
        for (const auto& words : Entries("fill"))
            shaded += words.back() == Hex(range) && Int(words[2]) < k.top;
        EXPECT_EQ(shaded, c.start <= c.endShown ? 1 : 0);
    }
}

// A marker's text runs up to the next marker, which may lie near the last
// frame a key can hold: the text still shows, its first line only.
TEST_F(TimelineDrawTest, AMarkerTextBeforeAFarNextMarkerShowsItsFirstLine)
{
    fDoc->fTimelineMarkers.SetValue(10, "Near\nsecond line");
    fDoc->fTimelineMarkers.SetValue(INT_MAX - 1, "Far");
    MakePanel();
    Redraw();
    const PF_Rect k = fPanel->KeyframeRect();
    int shown = 0;
    for (const auto& words : Entries("text")) {
        EXPECT_NE(words[1], "Near\nsecond line");
        if (words[1] != "Near")
            continue;
        ++shown;
        EXPECT_GT(Int(words[4]), k.right);  // its box runs on past the view
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(TimelineDrawTest, AMarkerOnAWholeSecondLeavesTheSecondsLabelFree)
{
    InterpSetting setting;
    for (int frame : {24, 25}) {
        fDoc->fTimelineMarkers.SetValue(frame, "M");
        fDoc->fTimelineMarkers.GetKeyInterp(frame, setting);
        setting.tags = 2;
        fDoc->fTimelineMarkers.SetKeyInterp(frame, setting);
    }
    MakePanel();
    Redraw();
    const rgb_color label = PF_LabelLayerColor::Shared()->ColorAt(2);
    const PF_Rect k = fPanel->KeyframeRect();
    std::map<int, int> tops;
    for (const auto& words : Entries("line")) {
        if (words.back() == Hex(label))
            tops[Int(words[1])] = Int(words[2]);
    }
    const int x24 = fPanel->LabelWidth() + fPanel->fFrameWidth * 25;
    EXPECT_EQ(tops[x24], k.top + fPanel->fRowHeight);
    EXPECT_EQ(tops[x24 + fPanel->fFrameWidth], k.top);
}

TEST_F(TimelineDrawTest, ACycledDocumentMarkerRepeatsUpToTheLastVisibleFrame)
{
    InterpSetting setting;
    fDoc->fTimelineMarkers.SetValue(2, "Step");
    fDoc->fTimelineMarkers.GetKeyInterp(2, setting);
    setting.tags = 3;
    fDoc->fTimelineMarkers.SetKeyInterp(2, setting);
    fDoc->fTimelineMarkers.SetValue(6, "");
    fDoc->fTimelineMarkers.SetKeyInterp(6, INTERP_CYCLE, 0.0f, 2.0f);
    MakePanel();
    Redraw();
    const rgb_color label = PF_LabelLayerColor::Shared()->ColorAt(3);
    std::set<int> xs;
    for (const auto& words : Entries("line")) {
        if (words.back() == Hex(label))
            xs.insert(Int(words[1]));
    }
    int first = 0, last = 0;
    fPanel->VisibleFrameRange(&first, &last);
    EXPECT_GT(xs.size(), 2u * 10);  // two lines per repetition, many repetitions
    EXPECT_LE(*xs.rbegin(), fPanel->LabelWidth() + fPanel->fFrameWidth * (last + 1) + 1);
}

// A cycled marker comes back once per cycle: not again at each frame of its
// own hold, nor at every frame when the cycle leads back onto itself.
TEST_F(TimelineDrawTest, ACycledMarkerWithAHoldRepeatsOncePerCycle)
{
    const struct {
        const char* name;
        bool layerMarker;
        float val1, val2;
        std::set<int> starts;  // among frames 0 .. 30
    } cases[] = {
        {"document, four frames back", false, 4.0f, -1.0f, {4, 12, 17, 22, 27}},
        {"layer, four frames back", true, 4.0f, -1.0f, {4, 12, 17, 22, 27}},
        {"document, onto itself", false, 0.0f, 4.0f, {4}},
        {"layer, onto itself", true, 0.0f, 4.0f, {4}},
    };
    rgb_color faint = PF_LabelLayerColor::Shared()->ColorAt(2);
    faint.a = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc->fTimelineMarkers.Clear(-1000000);
        fLayer->fTimelineMarkers.Clear(-1000000);
        AnimString& markers = c.layerMarker ? fLayer->fTimelineMarkers : fDoc->fTimelineMarkers;
        markers.SetValue(4, "Loop");
        InterpSetting setting;
        markers.GetKeyInterp(4, setting);
        setting.tags = 2;
        setting.hold = 3;
        setting.interpMode = INTERP_CYCLE;
        setting.val1 = c.val1;
        setting.val2 = c.val2;
        markers.SetKeyInterp(4, setting);
        MakePanel();
        Redraw();
        const int fw = fPanel->fFrameWidth;
        std::set<int> starts;
        for (const auto& words : Entries("fill")) {
            const int x = Int(words[1]) - fPanel->LabelWidth();
            if (words.back() == Hex(faint) && x % fw == 0 && x / fw - 1 <= 30)
                starts.insert(x / fw - 1);
        }
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(TimelineDrawTest, HiddenFramesAreTintedOnlyWhereTheLayerIsOff)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, bool>> keys;
        int tinted;  // frames among 0 .. 49
    } cases[] = {
        {"always on", {{0, true}}, 0},
        {"off by its one key", {{0, false}}, 50},
        {"off from 20 to 29", {{0, true}, {20, false}, {30, true}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fVisibility.Clear(0);
        for (const auto& [frame, on] : c.keys)
            fLayer->fVisibility.SetValue(frame, on);
        MakePanel();
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        int tinted = 0;
        for (const auto& words : Entries("fill")) {
            const int left = Int(words[1]);
            if (Int(words[2]) == k.top && Int(words[4]) == k.bottom && Int(words[3]) - left == fPanel->fFrameWidth - 1 &&
                left < k.left + 1 + fPanel->fFrameWidth / 2 + fPanel->fFrameWidth * 50)
                ++tinted;
        }
        EXPECT_EQ(tinted, c.tinted);
    }
}

// The sound's level at a frame stands as a bar behind the keys, as far above
// the middle of the rows area as below it: a level of 1/1.1 (the loudest) spans
// 1/1.1 of its half height; a level of 0.000001 or less, and the sequencer,
// show none.
TEST_F(TimelineDrawTest, WaveformBarsStandAboutTheMiddleOfTheRowsArea)
{
    const struct {
        int frame;
        float level;
        bool drawn;
    } cases[] = {{10, 1.0f / 1.1f, true}, {20, 0.25f, true}, {30, 0.000001f, false}, {40, 0.0f, false}};
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        MakePanel(640, 241);
        fPanel->fMode = mode;
        fPanel->fHasWaveform = true;
        for (const auto& c : cases)
            fPanel->fWaveform[static_cast<size_t>(c.frame)] = c.level;
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        const int height = k.bottom - k.top + 1, mid = k.top + height / 2;
        const int fw = fPanel->fFrameWidth;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.frame);
            const int x0 = k.left + 1 + fw / 2 + fw * c.frame;
            std::vector<std::pair<int, int>> bars;
            for (const auto& words : Entries("fill")) {
                if (Int(words[1]) == x0 && Int(words[3]) == x0 + fw - 1 && Int(words[2]) != k.top)
                    bars.emplace_back(Int(words[2]), Int(words[4]));
            }
            const int h = static_cast<int>(std::lround(c.level * height * 0.5));
            const std::vector<std::pair<int, int>> expected =
                c.drawn && mode != 3 ? std::vector<std::pair<int, int>>{{mid - h, mid + h}}
                                     : std::vector<std::pair<int, int>>{};
            EXPECT_EQ(bars, expected);
        }
    }
}

// The start handle's tip points at the middle row of the ruler, a whole pixel
// row whether the ruler's height is odd or even, with or without the toolbar.
TEST_F(TimelineDrawTest, TheStartHandlePointsAtTheRulersMiddleRow)
{
    const struct {
        int fontSize;  // DejaVu Sans 10 makes a ruler 13 pixels high, 12 one of 16
        bool condensed;
    } cases[] = {{10, false}, {10, true}, {12, false}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontSize << (c.condensed ? " condensed" : ""));
        std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", c.fontSize, PF_Font::kStylePlain, false));
        ASSERT_TRUE(font);
        PF_App::gRegularFont = font.get();
        fApp->fPrefs.Set("CondenseTimelineToolbar", c.condensed);
        MakePanel();
        Redraw();
        const auto triangles = Entries("triangle");
        ASSERT_EQ(triangles.size(), 1u);
        const std::vector<std::string>& t = triangles[0];  // x1 y1 x2 y2 x3 y3: the edge, then the tip
        const int top = Int(t[2]) - 1, rulerBottom = Int(t[4]) + 1;
        EXPECT_EQ(Int(t[5]) - Int(t[1]), fPanel->fRulerHeight);
        EXPECT_EQ(t[6], std::to_string((top + rulerBottom) / 2));
        DropPanel();
        PF_App::gRegularFont = fRegular.get();
    }
}

TEST_F(TimelineDrawTest, ALayerEditingAnActionShowsNoTimingHandles)
{
    MakePanel();
    Redraw();
    EXPECT_EQ(Entries("triangle").size(), 1u);  // the start; the layer has no end
    fLayer->ActivatePose("Walk", true);
    fPanel->UpdatePalette(false);
    Redraw();
    EXPECT_TRUE(Entries("triangle").empty());
}

// The play range set by Command-clicks shows as a green block on its first
// frame and a red one on its last; while the layer's time is dragged, dots
// mark every 12th frame of the layer's own time (at 8 pixels a frame).
TEST_F(TimelineDrawTest, TheRulerShowsThePlayRangeAndTheDotsOfADraggedLayerTime)
{
    fLayer->SetTimingOffset(3);  // the layer's frame 12 shows at frame 9
    MakePanel();
    ASSERT_EQ(fPanel->fFrameWidth, 8);
    const int rulerY = fPanel->fToolbarHeight + fPanel->fRulerHeight / 2;
    const auto tick = [&](int frame) { return fPanel->LabelWidth() + 8 * (frame + 1); };
    for (const auto& [frame, button] : {std::pair{6, 1}, std::pair{20, 2}}) {
        Press(PF_Point(FrameX(frame), rulerY), button, PF_Modifier::Command);
        Release(PF_Point(FrameX(frame), rulerY), button, PF_Modifier::Command);
    }
    ASSERT_EQ(ZavoGlobals::PlayStart, 6);
    ASSERT_EQ(ZavoGlobals::PlayEnd, 20);
    Redraw();
    std::map<std::string, std::vector<std::pair<int, int>>> blocks;
    for (const auto& words : Entries("fill"))
        blocks[words.back()].emplace_back(Int(words[1]), Int(words[3]));
    using Spans = std::vector<std::pair<int, int>>;
    EXPECT_EQ(blocks[Hex(rgb_color{0, 255, 0, 192})], (Spans{{tick(6) - 4, tick(6) + 4}}));
    EXPECT_EQ(blocks[Hex(rgb_color{255, 0, 0, 192})], (Spans{{tick(20) - 4, tick(20) + 4}}));
    EXPECT_TRUE(Entries("oval").empty());

    Press(PF_Point(FrameX(30), rulerY), 2);
    ASSERT_TRUE(fPanel->fDraggingLayerTime);
    Redraw();
    std::set<int> dots;
    for (const auto& words : Entries("oval")) {
        EXPECT_EQ(words.back(), Hex(rgb_color{0, 128, 0, 255}));
        const int centre = (Int(words[1]) + Int(words[3])) / 2;
        if (centre < tick(50))
            dots.insert((centre - fPanel->LabelWidth() + 4) / 8 - 1);  // the nearest tick
    }
    EXPECT_EQ(dots, (std::set<int>{9, 21, 33, 45}));
    Release(PF_Point(FrameX(30), rulerY), 2);
    Redraw();
    EXPECT_TRUE(Entries("oval").empty());
}

// The rows area takes the colour of what is edited: an action, a pose one
// frame long, several keys at once (over an action too). The channels mode
// otherwise keeps what the layer bands painted; the other modes fill it with
// the background.
TEST_F(TimelineDrawTest, TheRowsAreaTakesTheColourOfWhatIsEdited)
{
    ZavoGlobals::ActionCol = rgb_color{200, 100, 50, 255};
    ZavoGlobals::MorphActionCol = rgb_color{50, 200, 100, 255};
    ZavoGlobals::SelCol = rgb_color{0, 0, 255, 255};
    const rgb_color bg = PF_ColorOps::WindowBackground;
    PF_ColorVector b, sel, blend;
    b.Set(bg);
    sel.Set(ZavoGlobals::SelCol);
    blend.Set(0.75f * b.r + 0.25f * sel.r, 0.75f * b.g + 0.25f * sel.g, 0.75f * b.b + 0.25f * sel.b, sel.a);
    const std::string none;
    const struct {
        const char* action;
        bool multipleKeys;
        int mode;
        std::string fill;
    } cases[] = {{nullptr, false, 1, none},
                 {nullptr, false, 2, Hex(bg)},
                 {nullptr, false, 3, Hex(bg)},
                 {"Walk", false, 1, Hex(ZavoGlobals::ActionCol)},
                 {"Blink", false, 1, Hex(ZavoGlobals::MorphActionCol)},
                 {nullptr, true, 1, Hex(blend.AsColorStruct())},
                 {"Walk", true, 1, Hex(blend.AsColorStruct())}};
    fLayer->ActivatePose("Walk", true);
    fLayer->ActivatePose("Blink", true);
    fLayer->fAlpha.SetValue(1, 0.5f);
    fLayer->ActivatePose(nullptr, true);
    ASSERT_EQ(fLayer->PoseDuration("Blink"), 1);
    ASSERT_NE(fLayer->PoseDuration("Walk"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.action ? c.action : "main") << " multiple " << c.multipleKeys
                                        << " mode " << c.mode);
        fLayer->ActivatePose(c.action, false);
        ZavoGlobals::EditMultipleKeys = c.multipleKeys;
        MakePanel();
        fPanel->fMode = c.mode;
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        std::vector<std::string> fills;
        for (const auto& w : Entries("fill")) {
            if (Int(w[1]) == k.left && Int(w[2]) == k.top && Int(w[3]) == k.right && Int(w[4]) == k.bottom)
                fills.push_back(w.back());
        }
        EXPECT_EQ(fills, c.fill.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fill});
    }
    ZavoGlobals::EditMultipleKeys = false;
    fLayer->ActivatePose(nullptr, false);
}

TEST_F(TimelineDrawTest, RowLinesStartTwoFramesInAtTheStartOfTime)
{
    fLayer->fTranslation.SetValue(30, PF_Vector3(1, 0, 0));
    MakePanel();
    const struct {
        int first;
        int start;
    } cases[] = {{0, 16}, {1, 8}, {2, 0}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        fPanel->fHScroll->SetValue(c.first, false, false);
        Redraw();
        int start = -1;
        for (const auto& words : Entries("line")) {
            if (Int(words[2]) == 8 && Int(words[4]) == 8) {  // the first row's key line
                start = Int(words[1]);
                break;
            }
        }
        EXPECT_EQ(start, c.start);
    }
}

// A row's two lines take the colour of its kind: a quarter of the text or of
// the selection colour over the background, or for a coloured bone row the
// mean of the background and the bone's label colour.
TEST_F(TimelineDrawTest, EachRowsLinesTakeTheColourOfItsKind)
{
    ZavoGlobals::SelCol = rgb_color{0, 0, 255, 255};
    const rgb_color bg = PF_ColorOps::WindowBackground;
    const auto mix = [&](rgb_color other, float weight, uint8_t alpha) {
        PF_ColorVector b, o, m;
        b.Set(bg);
        o.Set(other);
        m.Set((1 - weight) * b.r + weight * o.r, (1 - weight) * b.g + weight * o.g, (1 - weight) * b.b + weight * o.b,
              alpha / 255.0f);
        return m.AsColorStruct();
    };
    ZavoLayerChannel selected;
    fLayer->GetChannelInfo(13, &selected, false);
    ASSERT_TRUE(selected.selectionBased);
    auto* bones = new BoneLayer;
    bones->SetName("Bones");
    fDoc->AddLayer(bones);
    const uint8_t sharedAlpha = PF_LabelLayerColor::Shared()->ColorAt(8).a;
    const struct {
        ZavoLayer* layer;
        int id;
        rgb_color color;
    } cases[] = {
        {fLayer, 10000, mix(PF_ColorOps::Text, 0.25f, bg.a)},
        {fLayer, selected.channelID, mix(ZavoGlobals::SelCol, 0.25f, bg.a)},
        {bones, 10055, mix(TimelineKeyGlyphs::LabelColor(1), 0.5f, 255)},
        {bones, 10070, mix(TimelineKeyGlyphs::LabelColor(3), 0.5f, 128)},
        {bones, 10088, mix(TimelineKeyGlyphs::LabelColor(8), 0.5f, sharedAlpha)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The row alone is shown: its key line is at 8 in the rows image.
        for (int id = TimelineChannelShow::kFirstID; id < TimelineChannelShow::kFirstID + TimelineChannelShow::kCount;
             ++id)
            TimelineChannelShow::Set(id, id == c.id ? TimelineChannelShow::kAlways : TimelineChannelShow::kNever);
        fDoc->SetSelLayer(c.layer, false, true);
        MakePanel();
        ASSERT_EQ(RowsWithID(c.id).size(), 1u);
        Redraw();
        std::set<std::string> colors;
        for (const auto& words : Entries("line")) {
            if (Int(words[1]) == 16 && (Int(words[2]) == 8 || Int(words[2]) == 9) && words[2] == words[4])
                colors.insert(words.back());
        }
        EXPECT_EQ(colors, std::set<std::string>{Hex(c.color)});
    }
    TimelineChannelShow::ResetForTesting();
}

// An on/off row shows its bar, in green, only over the frames where its value
// is on; a run already on at the first shown frame starts at the left edge.
TEST_F(TimelineDrawTest, AnOnOffRowShowsItsGreenBarWhereTheValueIsOn)
{
    fLayer->fVisibility.Clear(0);
    for (const auto& [frame, on] : std::vector<std::pair<int, bool>>{{0, true}, {10, false}, {20, true}, {30, false}})
        fLayer->fVisibility.SetValue(frame, on);
    MakePanel();
    ASSERT_TRUE(fPanel->IsChannelVisible(RowIndex(10012)));
    const int fw = fPanel->fFrameWidth;
    const auto x = [&](int frame, int first) { return fw * (frame - first + 1); };
    const struct {
        int first;
        std::set<std::pair<int, int>> runs;
    } cases[] = {
        {0, {{2 * fw, x(10, 0)}, {x(20, 0), x(30, 0)}}},
        {15, {{x(20, 15), x(30, 15)}}},
        {25, {{0, x(30, 25)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        fPanel->fHScroll->SetValue(c.first, false, false);
        Redraw();
        std::set<std::pair<int, int>> runs;
        int lines = 0;
        for (const auto& words : Entries("line")) {
            if (words.back() == Hex(rgb_color{152, 203, 102, 255})) {
                runs.insert({Int(words[1]), Int(words[3])});
                ++lines;
            }
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(lines, 2 * static_cast<int>(c.runs.size()));
    }
}

// A hidden row that ends its group still leaves the group's spacer after the
// rows shown before it; several such rows in a row leave a single one.
TEST_F(TimelineDrawTest, HiddenRowsThatEndGroupsLeaveOneSpacer)
{
    MakePanel();
    constexpr int kLayerMarkers = 10025;  // its row draws no lines of its own
    // The group ends after the marker rows.
    std::vector<int> ends;
    for (int i = 0; i < fPanel->RowCount(); ++i) {
        if (fPanel->Row(i)->fInfo.lastInGroup && fPanel->Row(i)->ChannelID() != kLayerMarkers)
            ends.push_back(i);
    }
    ASSERT_GE(ends.size(), 2u);
    ASSERT_GT(ends[0], 0);
    ASSERT_LT(ends[0] + 1, ends[1]);
    ASSERT_LT(ends[1] + 1, fPanel->RowCount());
    const struct {
        const char* what;
        int shownAfter;  // the row shown after the row before the first group end
    } cases[] = {
        {"one hidden group end", ends[0] + 1},
        {"two hidden group ends", ends[1] + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = TimelineChannelShow::kFirstID; id < TimelineChannelShow::kFirstID + TimelineChannelShow::kCount;
             ++id)
            TimelineChannelShow::Set(id, TimelineChannelShow::kNever);
        for (int row : {ends[0] - 1, c.shownAfter})
            TimelineChannelShow::Set(fPanel->Row(row)->ChannelID(), TimelineChannelShow::kAlways);
        Redraw();
        // The rows' lines run from two frames in, at the start of time; a
        // row's two coloured lines are one pixel apart.
        std::set<int> ys;
        for (const auto& words : Entries("line")) {
            if (Int(words[1]) == 2 * fPanel->fFrameWidth && words[2] == words[4] &&
                words.back() != Hex(PF_ColorOps::WindowBackground))
                ys.insert(Int(words[2]));
        }
        std::vector<int> rows;
        for (int y : ys) {
            if (!ys.count(y - 1))
                rows.push_back(y);
        }
        EXPECT_EQ(rows, (std::vector<int>{8, 8 + 2 * TimelineWnd::kRowSpacing}));
    }
    TimelineChannelShow::ResetForTesting();
}

TEST_F(TimelineDrawTest, OfTheKeysBeforeTheViewOnlyTheLastIsDrawn)
{
    for (int frame : {1, 2, 3, 40})
        fLayer->fTranslation.SetValue(frame, PF_Vector3(float(frame), 0, 0));
    MakePanel();
    fPanel->fHScroll->SetValue(10, false, false);
    Redraw();
    std::vector<int> xs;
    for (const auto& words : Entries("image")) {
        if (words[1] == "key")
            xs.push_back(Int(words[3]));
    }
    const int h = fPanel->fFrameWidth / 2;
    EXPECT_EQ(xs, (std::vector<int>{8 * (3 - 10 + 1) - h, 8 * (40 - 10 + 1) - h}));
}

TEST_F(TimelineDrawTest, AHeldKeyShowsASecondGlyphAndABarAcrossItsDuration)
{
    fLayer->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
    fLayer->fTranslation.SetValue(20, PF_Vector3(2, 0, 0));
    InterpSetting setting;
    fLayer->fTranslation.GetKeyInterp(5, setting);
    setting.hold = 3;
    fLayer->fTranslation.SetKeyInterp(5, setting);
    MakePanel();
    Redraw();
    const int x = 8 * (5 + 1), h = 4;
    std::vector<int> glyphs;
    for (const auto& words : Entries("image")) {
        if (words[1] == "key" && Int(words[4]) == 8 - h + 1)
            glyphs.push_back(Int(words[3]));
    }
    EXPECT_NE(std::find(glyphs.begin(), glyphs.end(), x - h), glyphs.end());
    EXPECT_NE(std::find(glyphs.begin(), glyphs.end(), x - h + 24), glyphs.end());
    bool bar = false;
    for (const auto& words : Entries("fill"))
        bar = bar || (Int(words[1]) == x && Int(words[3]) == x + 23 && Int(words[2]) == 8 - h + 1);
    EXPECT_TRUE(bar);
}

// A file may store any span on a cycle key: its arrow reaches back in the
// full highlight only when the cycle replays earlier frames.
TEST_F(TimelineDrawTest, ACycleArrowFadesWhenItsSpanDoesNotReachBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float frames, target;  // a relative cycle of `frames`, or back to frame `target` when that is not negative
        bool back;
    } cases[] = {
        {"3 frames back", 3.0f, -1.0f, true},
        {"20000 frames back, before frame -10000", 20000.0f, -1.0f, true},
        {"far back", 1e30f, -1.0f, true},
        {"no frames", 0.0f, -1.0f, false},
        {"2 frames forward", -2.0f, -1.0f, false},
        {"far forward", -1e30f, -1.0f, false},
        {"NaN frames", nan, -1.0f, false},
        {"back to frame 2", 0.0f, 2.0f, true},
        {"back to its own frame", 0.0f, 5.0f, false},
        {"to a later frame", 0.0f, 7.0f, false},
        {"to a far later frame", 0.0f, 1e30f, false},
        {"NaN frames to frame 0", nan, 0.0f, true},
    };
    const int x = 8 * (5 + 1), y = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
        fLayer->fTranslation.SetKeyInterp(5, INTERP_CYCLE, c.frames, c.target);
        MakePanel();
        Redraw();
        std::vector<std::string> colours;
        for (const auto& w : Entries("line")) {
            if (Int(w[2]) == y - 5 && Int(w[4]) == y - 5 && Int(w[3]) == x)
                colours.push_back(w.back());
        }
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_EQ(colours[0] == Hex(PF_ColorOps::HighlightColor), c.back) << colours[0];
    }
}

// A pose key's box carries its pose's name and ends in an arrow head; an
// index that names no pose, as a damaged file may hold, draws the bare box.
TEST_F(TimelineDrawTest, APoseKeyNamesItsPoseOnlyWhenTheIndexIsInRange)
{
    const struct {
        float index;
        bool named;
    } cases[] = {{0.0f, true}, {0.4f, true}, {1.0f, false}, {-1.0f, false}, {1e30f, false}, {-1e30f, false}};
    fLayer->ActivatePose("appear", true);
    fLayer->fAlpha.SetValue(3, 0.0f);
    fLayer->fAlpha.SetValue(6, 1.0f);
    fLayer->ActivatePose(nullptr, true);
    fLayer->fAlpha.InsertPoseByReference("appear", 10);
    const int x = 8 * (10 + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        InterpSetting setting;
        fLayer->fAlpha.GetKeyInterp(10, setting);
        setting.val1 = c.index;
        fLayer->fAlpha.SetKeyInterp(10, setting);
        MakePanel();
        Redraw();
        int y = INT_MIN;
        for (const auto& w : Entries("frame")) {
            if (Int(w[1]) == x - 1 && Int(w[4]) - Int(w[2]) == 13)
                y = Int(w[2]) + 6;
        }
        ASSERT_NE(y, INT_MIN) << "the pose box";
        bool head = false;
        for (const auto& w : Entries("line"))
            head = head || (w[1] == w[3] && Int(w[1]) > x && Int(w[2]) == y - 4 && Int(w[4]) == y + 5);
        EXPECT_EQ(head, c.named) << "a pose that lasts ends in an arrow head";
        EXPECT_EQ(Texts().count("appear"), c.named ? 1u : 0u);
    }
}

TEST_F(TimelineDrawTest, ASelectedLabelledKeyShowsItsLabelGlyphUnderTheSelection)
{
    fLayer->fTranslation.SetValue(5, PF_Vector3(1, 0, 0));
    InterpSetting setting;
    fLayer->fTranslation.GetKeyInterp(5, setting);
    setting.tags = 4;
    setting.flags |= KEY_SELECTED;
    setting.interpMode = INTERP_LINEAR;
    fLayer->fTranslation.SetKeyInterp(5, setting);
    MakePanel();
    Redraw();
    std::vector<std::string> cells;
    for (const auto& words : Entries("image")) {
        if (words[1] == "key" && Int(words[3]) == 8 * 6 - 4)
            cells.push_back(words[2]);
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"0", "13"}));
}

TEST(TimelineKeyGlyphsTest, CellsFollowTheModeAndTheSelection)
{
    const struct {
        int mode;
        bool selected;
        int defaultInterp;
        int cell;
    } cases[] = {
        {INTERP_LINEAR, false, 1, 0},    {INTERP_ELASTIC, false, 1, 11}, {1000, false, 1, 12},
        {INTERP_BEZIER, true, 1, 13},   {INTERP_CYCLE, true, 1, 14},    {INTERP_POSE, true, 1, 15},
        {1000, true, 1, 16},            {15, false, INTERP_STEP, 3},    {15, false, -1, INTERP_SMOOTH},
        {-2, false, INTERP_LINEAR, 0},
    };
    const int saved = ZavoGlobals::DefaultInterp;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.selected << " " << c.defaultInterp);
        ZavoGlobals::DefaultInterp = c.defaultInterp;
        EXPECT_EQ(TimelineKeyGlyphs::Cell(c.mode, c.selected), c.cell);
    }
    ZavoGlobals::DefaultInterp = saved;
}

TEST_F(TimelineDrawTest, TheGlyphSheetComesFromTheNearestResourceAndFollowsTheTheme)
{
    const struct {
        int size;
        int scale;
        const char* resource;
        int height;
    } cases[] = {{8, 1, "keyframes8", 8}, {16, 1, "keyframes16", 16}, {24, 1, "keyframes64", 24},
                 {16, 2, "keyframes32", 32}, {4, 1, "keyframes8", 8},  {100, 1, "keyframes64", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << "x" << c.scale);
        TimelineKeyGlyphs glyphs;
        glyphs.Build(c.size, c.scale);
        EXPECT_STREQ(glyphs.ResourceName(), c.resource);
        EXPECT_EQ(glyphs.Sheet(0).fHeight, c.height);
        EXPECT_EQ(glyphs.Sheet(0).fWidth, 17 * c.height);
    }
    TimelineKeyGlyphs glyphs;
    glyphs.Build(8, 1);
    glyphs.Build(8, 1);
    EXPECT_EQ(glyphs.BuildCount(), 1);
    PF_ColorOps::WindowBackground = PF_ColorOps::RgbColor(40, 40, 40);
    glyphs.Build(8, 1);
    EXPECT_EQ(glyphs.BuildCount(), 2);
}

std::vector<std::string> gGlyphAlerts;

int RecordGlyphAlert(PF_AlertInfo& info)
{
    gGlyphAlerts.push_back(std::string(info.fExplanation.Buffer()) + "|" + info.fDetail.Buffer());
    return 0;
}

TEST_F(TimelineDrawTest, MissingGlyphArtworkIsAnnouncedAndDrawnAsAPlaceholder)
{
    char empty[] = "/tmp/zavo-glyphs-XXXXXX";
    ASSERT_NE(mkdtemp(empty), nullptr);
    setenv("ZAVO_RESOURCES", empty, 1);
    gGlyphAlerts.clear();
    const PF_AlertHook previous = PF_SetAlertHook(RecordGlyphAlert);
    TimelineKeyGlyphs glyphs;
    glyphs.Build(8, 1);
    PF_SetAlertHook(previous);
    rmdir(empty);
    EXPECT_EQ(gGlyphAlerts, std::vector<std::string>{"Missing resource image!|keyframes8"});
    InterpSetting linear;
    linear.interpMode = INTERP_LINEAR;
    EXPECT_TRUE(glyphs.KeyframeImage(linear)->HasPixels());
}

// A custom artwork one pixel high and thousands wide: only the cells in use
// are scaled, not the whole strip at the glyph height.
TEST_F(TimelineDrawTest, AnOverlongGlyphArtworkIsCutToTheCellsInUse)
{
    char folder[] = "/tmp/zavo-glyphs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string images = std::string(folder) + "/Images";
    ASSERT_EQ(mkdir(images.c_str(), 0700), 0);
    const std::string path = images + "/keyframes64.png";
    PF_BaseImage strip;
    ASSERT_EQ(strip.Initialize(40000, 1, 32), PF_BaseImage::kOK);
    PF_ImageOps::Clear(&strip, PF_ColorOps::White);
    ASSERT_EQ(PF_ImageIo::SaveImage(path.c_str(), &strip), PF_ImageIo::kOK);
    setenv("ZAVO_RESOURCES", folder, 1);
    TimelineKeyGlyphs glyphs;
    glyphs.Build(64, 1);
    unlink(path.c_str());
    rmdir(images.c_str());
    rmdir(folder);
    EXPECT_EQ(glyphs.Sheet(0).fHeight, 64);
    EXPECT_EQ(glyphs.Sheet(0).fWidth, TimelineKeyGlyphs::kCells * 64);
    InterpSetting stray;
    stray.interpMode = INT_MAX;  // a damaged file's mode: past the strip, no glyph
    EXPECT_FALSE(glyphs.KeyframeImage(stray)->HasPixels());
}

TEST_F(TimelineDrawTest, AGlyphAtScaleTwoReportsHalfItsSizeAndCarriesTheFullOne)
{
    TimelineKeyGlyphs glyphs;
    glyphs.Build(16, 2);
    InterpSetting setting;
    const PF_image* glyph = glyphs.KeyframeImage(setting);
    EXPECT_EQ(glyph->fWidth, 16);
    ASSERT_NE(glyph->fHiRes, nullptr);
    EXPECT_EQ(glyph->fHiRes->fWidth, 32);
}

TEST_F(TimelineDrawTest, LabelSheetsAreTheArtworkTintedByTheLabelColour)
{
    TimelineKeyGlyphs glyphs;
    glyphs.Build(16, 1);
    const PF_BaseImage& plain = glyphs.Sheet(0);
    const PF_BaseImage& label1 = glyphs.Sheet(2);
    int checked = 0;
    for (int x = 0; x < plain.fWidth; ++x) {
        const uint8_t* p = plain.PixelAddress(x, 8);
        const uint8_t* q = label1.PixelAddress(x, 8);
        if (p[0] == 0)
            continue;
        // Both are grey level v times their tint: (184, 184, 184) and (220, 64, 64).
        const double v = p[1] / 184.0;
        EXPECT_NEAR(q[1], v * 220, 2.0);
        EXPECT_NEAR(q[2], v * 64, 2.0);
        EXPECT_EQ(q[0], p[0]);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST_F(TimelineDrawTest, AQuickPlaybackRedrawLeavesTheRowsAsAFullOneWould)
{
    for (int frame : {4, 9, 17})
        fLayer->fTranslation.SetValue(frame, PF_Vector3(float(frame), 0, 0));
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        MakePanel(640, 240, scale);
        fPanel->SetFrame(5, false);
        for (int frame : {6, 7, 8, 3}) {  // the last one wraps back
            SCOPED_TRACE(frame);
            fPanel->SetFrame(frame, true);
            const std::vector<uint32_t> quick = RowsAreaPixels(scale);
            fPanel->DrawMe(false);
            EXPECT_EQ(quick, RowsAreaPixels(scale));
        }
    }
}

// The selection rectangle of a rubber band is drawn over the rows: while it
// lasts a redraw repaints the ruler (its notch, its hover marks) and leaves
// the rows area as it was, the old frame line included.
TEST_F(TimelineDrawTest, DuringARubberBandOnlyTheRulerFollowsTheFrame)
{
    const int row = KeyBlur({10, 20}, {});
    fDoc->SetCurFrame(5, true, kMuteHonoured);
    Redraw();
    Press(KeyPoint(row, 15));
    ASSERT_TRUE(fPanel->fRubberBanding);
    const std::vector<uint32_t> before = RowsAreaPixels(1);
    fDoc->SetCurFrame(25, true, kMuteHonoured);
    fPanel->fHoverFrame = 12;
    Redraw();
    EXPECT_EQ(RowsAreaPixels(1), before);
    const int x25 = fPanel->LabelWidth() + fPanel->fFrameWidth * 26;
    const int x12 = fPanel->LabelWidth() + fPanel->fFrameWidth * 13;
    int notch = 0, hover = 0;
    for (const auto& words : Entries("line")) {
        notch += Int(words[1]) == x25 - 1 && Int(words[3]) == x25 + 1;
        hover += Int(words[1]) == x12 + 1 && Int(words[3]) == x12 + 1;  // the ticks lie on x12
    }
    EXPECT_EQ(notch, 1);
    EXPECT_EQ(hover, 1);
    Release(KeyPoint(row, 15));
}

// The user scrolled the view past the playhead during playback: the next step
// brings the view back and shows its rows, not those of the old view.
TEST_F(TimelineDrawTest, APlaybackStepThatScrollsTheViewBackRedrawsItsRows)
{
    for (int frame : {4, 9, 17, 40})
        fLayer->fTranslation.SetValue(frame, PF_Vector3(float(frame), 0, 0));
    MakePanel(640, 240);
    fPanel->SetFrame(5, false);
    fPanel->SetFrame(6, true);
    fPanel->fHScroll->SetValue(30, true, true);
    fPanel->SetFrame(7, true);
    ASSERT_EQ(fPanel->fHScroll->Value(), 7);
    const std::vector<uint32_t> quick = RowsAreaPixels(1);
    fPanel->DrawMe(false);
    EXPECT_EQ(quick, RowsAreaPixels(1));
}

TEST_F(TimelineDrawTest, RowsOfSeveralLayersCarryTheirNamesTheCurrentOneSelected)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    for (MeshLayer* layer : {fLayer, second})
        layer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    MakePanel();
    Redraw();
    std::map<std::string, std::string> nameColors;
    for (const auto& words : Entries("text")) {
        if (words[1] == "Layer 1" || words[1] == "Layer 2")
            nameColors[words[1]] = words.back();
    }
    EXPECT_EQ(nameColors["Layer 1"], Hex(PF_ColorOps::SelectedText));
    EXPECT_EQ(nameColors["Layer 2"], Hex(PF_ColorOps::Text));
    EXPECT_EQ(CountWithColor("fill", PF_ColorOps::Selection), 1);
    int headers = 0;
    for (int i = 0; i < fPanel->RowCount(); ++i)
        headers += fPanel->Row(i)->fRect.right > fPanel->Row(i)->fRect.left;
    EXPECT_EQ(headers, 2);
    // A name of any length (a damaged file's, a script's) is cut far past
    // the panel's width: the whole would be laid out at every redraw of a drag.
    second->SetName(std::string(200000, 'n').c_str());
    Redraw();
    EXPECT_EQ(Texts().count(std::string(999, 'n') + "\xE2\x80\xA6"), 1u);
}

// Rows of several layers: each layer's rows share one band in its label
// colour blended into the background, closed by three separator lines, and
// a layer's hidden frames are tinted over its own band alone.
TEST_F(TimelineDrawTest, EachLayersRowsShareABandTintedWhereThatLayerIsOff)
{
    MeshLayer* second = AddVectorLayer("Layer 2");
    second->SetShownOnTimeline(true);
    second->SetLabelColor(3);
    for (MeshLayer* layer : {fLayer, second})
        layer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    second->fVisibility.SetValue(20, false);
    second->fVisibility.SetValue(30, true);
    MakePanel();
    Redraw();
    ASSERT_TRUE(fPanel->fMultiLayer);
    const PF_Rect k = fPanel->KeyframeRect();
    const rgb_color bg = PF_ColorOps::WindowBackground;
    const rgb_color label = PF_LabelLayerColor::Shared()->ColorAt(3);
    PF_ColorVector b, l, band;
    b.Set(bg);
    l.Set(label);
    band.Set(0.7f * b.r + 0.3f * l.r, 0.7f * b.g + 0.3f * l.g, 0.7f * b.b + 0.3f * l.b, l.a);
    std::vector<std::pair<int, int>> bands;  // top and bottom of the second layer's band
    for (const auto& w : Entries("fill")) {
        if (Int(w[1]) == 0 && Int(w[3]) == k.right && w.back() == Hex(band.AsColorStruct()))
            bands.emplace_back(Int(w[2]), Int(w[4]));
    }
    ASSERT_EQ(bands.size(), 1u);
    PF_ColorVector tint;
    tint.Set((4.0f * b.r + 1.0f) / 5.0f, 4.0f * b.g / 5.0f, 4.0f * b.b / 5.0f, 1.0f);
    std::set<int> tintedFrames;
    const int fw = fPanel->fFrameWidth;
    for (const auto& w : Entries("fill")) {
        if (w.back() != Hex(tint.AsColorStruct()))
            continue;
        EXPECT_EQ(std::make_pair(Int(w[2]), Int(w[4])), bands[0]) << "a tint over another band";
        tintedFrames.insert((Int(w[1]) - (k.left + 1 + fw / 2)) / fw);
    }
    std::set<int> off;
    for (int f = 20; f < 30; ++f)
        off.insert(f);
    EXPECT_EQ(tintedFrames, off);
    // The separators: highlight, mark and shadow on three rows, once per band.
    std::map<int, std::string> separators;
    for (const auto& w : Entries("line")) {
        if (Int(w[1]) == k.left && Int(w[3]) == k.right && w[2] == w[4])
            separators[Int(w[2])] = w.back();
    }
    int closed = 0;
    for (const auto& [y, color] : separators) {
        if (color == Hex(PF_ColorOps::WidgetHighlight) && separators.count(y + 1) && separators.count(y + 2) &&
            separators[y + 1] == Hex(PF_ColorOps::WidgetMark) && separators[y + 2] == Hex(PF_ColorOps::WidgetShadow))
            ++closed;
    }
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(separators.count(bands[0].second + 17 - 19)) << "the second band closes at its bottom";
}

TEST_F(TimelineDrawTest, TheMuteColumnShowsEachRowsMuteState)
{
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    fLayer->fScale.SetValue(12, PF_Vector3(2, 2, 2));
    fLayer->fScale.Mute(true);
    fLayer->SetConsolidatedChannels(false);
    MakePanel();
    Redraw();
    std::vector<std::string> mutes;
    for (const auto& words : Entries("image")) {
        if (words[1].rfind("mute_channel_", 0) == 0)
            mutes.push_back(words[1]);
    }
    EXPECT_EQ(mutes, (std::vector<std::string>{"mute_channel_on", "mute_channel_off"}));
    EXPECT_EQ(fPanel->fContentHeight, 17 * 3);
}

// The label column marks each axis row of a split channel on its icon's
// bottom-right corner, and shades the icon cell of a channel that a layer
// made by reference changed from its original, that channel alone.
TEST_F(TimelineDrawTest, TheLabelColumnMarksSplitAxesAndChannelsChangedFromTheOriginal)
{
    fLayer->fBlur.SetValue(10, 10.0f);
    fLayer->fTranslation.SetValue(10, PF_Vector3(1, 2, 3));
    auto* copy = static_cast<MeshLayer*>(fLayer->DuplicateLayerByReference());
    fDoc->AddLayer(copy);
    fDoc->SetSelLayer(copy, false, true);
    copy->fTranslation.SplitDimensions(true);
    copy->fBlur.SetValue(20, 99.0f);
    copy->fBlur.SetRefClean(false);
    copy->fTranslation.SetRefClean(true);
    MakePanel();
    Redraw();
    const int translation = RowIndex(10000, 0), blur = RowIndex(10013);
    ASSERT_GE(translation, 0);
    ASSERT_GE(blur, 0);
    const PF_image* icon = fPanel->RowIcon(fPanel->Row(translation)->fInfo);
    ASSERT_NE(icon, nullptr);
    const std::string changed = Hex(rgb_color{PF_ColorOps::Selection.r, PF_ColorOps::Selection.g,
                                              PF_ColorOps::Selection.b, 128});
    std::vector<std::string> axes;
    std::vector<int> shadedRows;  // the top of each shaded cell
    int iconY = INT_MIN;
    std::string iconName;
    for (const std::string& entry : fLog) {
        const std::vector<std::string> words = Words(entry);
        if (words[0] == "fill" && words.back() == changed && Int(words[1]) == 0 && Int(words[3]) == 23) {
            EXPECT_EQ(Int(words[4]) - Int(words[2]), 16);
            shadedRows.push_back(Int(words[2]));
        } else if (words[0] == "image" && words[1].rfind("dimension_", 0) == 0) {
            const int d = static_cast<int>(axes.size());
            ASSERT_LT(d, 3);
            const PF_image* mark = fPanel->fDimensionImages[d];
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(iconName, fPanel->Row(translation)->fInfo.icon);
            EXPECT_EQ(Int(words[2]), icon->fWidth - mark->fWidth);
            EXPECT_EQ(Int(words[3]), iconY + icon->fHeight - mark->fHeight);
            axes.push_back(words[1]);
        } else if (words[0] == "image" && words.size() == 4 && Int(words[2]) == 0) {
            iconName = words[1];
            iconY = Int(words[3]);
            if (!shadedRows.empty() && shadedRows.back() == iconY)
                EXPECT_EQ(iconName, fPanel->Row(blur)->fInfo.icon);
        }
    }
    EXPECT_EQ(axes, (std::vector<std::string>{"dimension_x", "dimension_y", "dimension_z"}));
    EXPECT_EQ(shadedRows.size(), 1u);
}

// In the motion graph a row showing its curve carries a swatch of its colour;
// the edited row of a 3D vector shows its three axis colours instead.
TEST_F(TimelineDrawTest, GraphSwatchesShowTheCurveColourAndTheEditedRowsAxes)
{
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    fLayer->fBlur.SetValue(12, 3.0f);
    MakePanel();
    const int translation = RowIndex(10000), blur = RowIndex(10013);
    ASSERT_GE(translation, 0);
    ASSERT_GE(blur, 0);
    fPanel->fMode = 2;
    fPanel->Row(translation)->fShowCurve = true;
    fPanel->Row(blur)->fShowCurve = true;
    fPanel->fGraphRow = translation;
    Redraw();
    rgb_color blurColor;
    ASSERT_TRUE(fPanel->GetChannelColor(blur, &blurColor));
    std::map<std::string, std::vector<int>> tops;  // swatch fills by colour: their top and bottom
    for (const auto& words : Entries("fill")) {
        if (Int(words[1]) == 0 && Int(words[3]) == 23)
            tops[words.back()].push_back(Int(words[4]) - Int(words[2]));
    }
    EXPECT_EQ(tops[Hex(rgb_color{255, 0, 0, 255})], std::vector<int>{16});
    EXPECT_EQ(tops[Hex(rgb_color{0, 208, 0, 255})], std::vector<int>{11});
    EXPECT_EQ(tops[Hex(rgb_color{0, 0, 255, 255})], std::vector<int>{5});
    EXPECT_EQ(tops[Hex(blurColor)], std::vector<int>{16});
    EXPECT_EQ(CountWithColor("frame", PF_ColorOps::Black), 2);
    // A curve hidden again takes its swatch away.
    fPanel->Row(blur)->fShowCurve = false;
    Redraw();
    EXPECT_EQ(CountWithColor("frame", PF_ColorOps::Black), 1);
}

// The vertical scroll bar lies right of the ruler, the marker row and the
// rows: an onion-skin mark or the current-frame line at the last column stays
// left of it, whatever the panel's width.
TEST_F(TimelineDrawTest, NothingIsPaintedOverTheVerticalScrollBar)
{
    const rgb_color untouched{1, 2, 3, 255};
    fDoc->fOnionsEnabled = true;
    for (int width = 630; width <= 646; ++width) {
        SCOPED_TRACE(width);
        MakePanel(width, 200);
        int first = 0, last = 0;
        fPanel->VisibleFrameRange(&first, &last);
        fDoc->fOnionFrames.fill(ZavoDoc::kOnionUnset);
        fDoc->fOnionFrames[0] = last;
        fDoc->SetCurFrame(last, false, kMuteHonoured);
        PF_ImageOps::Clear(&fSurface, untouched);
        const std::vector<uint8_t> before(fSurface.PixelAddress(0, 0), fSurface.PixelAddress(0, 0) + 4);
        Redraw();
        const PF_Rect k = fPanel->KeyframeRect();
        int painted = 0;
        for (int y = 0; y <= k.bottom; ++y) {
            for (int x = k.right + 1; x < fPanel->PF_View::Width(); ++x) {
                const uint8_t* p = fSurface.PixelAddress(x, y);
                painted += !std::equal(before.begin(), before.end(), p);
            }
        }
        EXPECT_EQ(painted, 0);
    }
}

TEST_F(TimelineDrawTest, APanelTooSmallForItsRowsAreaStillDraws)
{
    fLayer->fTranslation.SetValue(12, PF_Vector3(1, 0, 0));
    for (PF_Point size : {PF_Point(60, 40), PF_Point(10, 10), PF_Point(1, 1), PF_Point(2000, 30)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        for (int mode : {1, 2, 3}) {
            MakePanel(size.x, size.y, 2);
            fPanel->fMode = mode;
            Redraw();
            fPanel->SetFrame(3, true);
            fPanel->SetFrame(1, true);
            int first = 0, last = 0;
            fPanel->VisibleFrameRange(&first, &last);
            EXPECT_GE(fPanel->fWaveformLen, 1024);
        }
    }
}

// Row icons are recoloured like the interface's icons; the rows of selected
// points, bones and tracking points take the key-selection colour instead of
// the highlight.
TEST_F(TimelineDrawTest, ChannelIconsTakeTheKeySelectionColourOnSelectedRowsOnly)
{
    const rgb_color savedText = PF_ColorOps::Text, savedHighlight = PF_ColorOps::HighlightColor;
    const bool savedColorize = PF_ColorOps::ColorizeIcons;
    PF_ColorOps::Text = PF_ColorOps::RgbColor(0, 0, 0);
    PF_ColorOps::HighlightColor = PF_ColorOps::RgbColor(0, 0, 255);
    PF_ColorOps::ColorizeIcons = true;
    ZavoGlobals::KeySelCol = PF_ColorOps::RgbColor(255, 0, 0);
    MakePanel();
    BoneLayer bones;
    ImageLayer movie;
    const struct {
        ZavoLayer* layer;
        int row;
        bool keySelection;
    } cases[] = {{fLayer, 13, true}, {fLayer, 2, false}, {&bones, 15, true},
                 {&bones, 3, false}, {&movie, 3, true},  {&movie, 2, false}};
    for (const auto& c : cases) {
        ZavoLayerChannel info;
        c.layer->GetChannelInfo(c.row, &info, false);
        SCOPED_TRACE(info.icon);
        const PF_image* icon = fPanel->RowIcon(info);
        ASSERT_NE(icon, nullptr);
        int red = 0, blue = 0, grey = 0;
        for (int y = 0; y < icon->fHeight; ++y)
            for (int x = 0; x < icon->fWidth; ++x) {
                const uint8_t* p = icon->PixelAddress(x, y);
                if (p[0] == 0)
                    continue;
                red += p[1] > 0 && p[2] == 0 && p[3] == 0;
                blue += p[3] > 0 && p[1] == 0 && p[2] == 0;
                grey += p[1] > 0 && p[1] == p[2] && p[2] == p[3];
            }
        EXPECT_EQ(grey, 0);  // every grey of the artwork is recoloured
        EXPECT_GT(c.keySelection ? red : blue, 0);
        EXPECT_EQ(c.keySelection ? blue : red, 0);
    }
    PF_ColorOps::Text = savedText;
    PF_ColorOps::HighlightColor = savedHighlight;
    PF_ColorOps::ColorizeIcons = savedColorize;
}


// The current layer's block carries the mover pattern while it is dragged,
// but only once the pointer has moved to another frame.
TEST_F(TimelineDrawTest, ADraggedBlockShowsTheMoverOnlyOnceItHasMoved)
{
    MakePanel();
    fPanel->fMode = 3;
    const int y = fPanel->KeyframeRect().top + fPanel->fRowHeight + fPanel->fSeqRowHeight / 2;
    const auto drawn = [&] {
        Redraw();
        return RowsAreaPixels(1);
    };
    Press(PF_Point(FrameX(10), y));
    ASSERT_EQ(fDoc->SelLayer(), fLayer);
    const std::vector<uint32_t> pressed = drawn();
    Release(PF_Point(FrameX(10), y));
    EXPECT_EQ(pressed, drawn());
    Press(PF_Point(FrameX(10), y));
    Move(PF_Point(FrameX(12), y));
    const std::vector<uint32_t> moved = drawn();
    Release(PF_Point(FrameX(12), y));
    ASSERT_EQ(fLayer->TimingOffset(), -2);
    EXPECT_NE(moved, drawn());
}
