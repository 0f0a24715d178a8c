// TimelineWnd: the rows area in the channels mode.
#include "timelinewnd.h"

#include "animbool.h"
#include "animchannel.h"
#include "imagelayer.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_labellayercolor.h"
#include "pf_string.h"
#include "saturatedframe.h"
#include "timelinecanvas.h"
#include "timelinekeyglyphs.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <algorithm>

namespace {

constexpr int kLayerMarkersID = 10025;
constexpr int kDocumentMarkersID = 10130;
constexpr int kLongestShownName = 1000;
const PF_Rect kNoName(0, 0, -1, -1);

rgb_color Average(rgb_color a, rgb_color b, int weightA, uint8_t alpha)
{
    PF_ColorVector x, y, m;
    x.Set(a);
    y.Set(b);
    const float wa = static_cast<float>(weightA), total = wa + 1.0f;
    m.Set((wa * x.r + y.r) / total, (wa * x.g + y.g) / total, (wa * x.b + y.b) / total, alpha / 255.0f);
    return m.AsColorStruct();
}

// The colour index of a coloured bone row (angle, translation, scale), else 0.
int BoneColor(int id)
{
    for (int base : {10054, 10067, 10080}) {
        if (id > base && id <= base + 11)
            return id - base;
    }
    return 0;
}

rgb_color RowColor(const ZavoLayerChannel& info)
{
    const rgb_color bg = PF_ColorOps::WindowBackground;
    if (info.selectionBased)
        return Average(bg, ZavoGlobals::SelCol, 3, bg.a);
    const int bone = BoneColor(info.channelID);
    if (bone == 0)
        return Average(bg, PF_ColorOps::Text, 3, bg.a);
    const uint8_t alpha = bone == 1 ? 255 : (bone <= 6 ? 128 : PF_LabelLayerColor::Shared()->ColorAt(bone).a);
    return Average(bg, TimelineKeyGlyphs::LabelColor(bone), 1, alpha);
}

// A layer's name as its header shows it: a name of any length (a damaged
// file's, a script's) is cut far past any panel's width, an ellipsis marking
// the cut, so that the rows are not laid out at every redraw of a drag.
PF_String ShownName(const char* name)
{
    PF_String shown(name);
    if (shown.VisibleCharLength() > kLongestShownName)
        shown.TruncateVisibleCharsToLength(kLongestShownName, true, PFTextTruncationEnd);
    return shown;
}

}  // namespace

void TimelineWnd::DrawStandardMode(PF_image* image, bool)
{
    PF_Graphics g(image);
    const int scale = BackingScale();
    g.SetViewPixelScaling(scale);
    g.BeginDraw();
    TimelineCanvas canvas(&g, fDrawLog);
    int first = 0, last = 0;
    VisibleFrameRange(&first, &last);
    const int fw = fFrameWidth;
    const int x0 = first == 0 ? 2 * fw : (first == 1 ? fw : 0);
    const int width = image->fWidth / scale;
    const int height = image->fHeight / scale;
    int y = 8 + (fMultiLayer ? kRowSpacing : 0) - fVScrollPos;
    bool anyDrawn = false, spacerSinceDrawn = false;
    ZavoLayer* headerOwner = nullptr;
    for (int i = 0; i < RowCount(); ++i) {
        TimelineChannelData& row = *Row(i);
        // Only the rows drawn with a name now take a press on it: the rows
        // shown change with the selection, between two rebuilds.
        row.fRect = kNoName;
        if (!IsChannelVisible(i)) {
            if (row.fInfo.lastInGroup && anyDrawn && !spacerSinceDrawn) {
                y += kRowSpacing;
                spacerSinceDrawn = true;
            }
            continue;
        }
        if (fMultiLayer && row.fOwner != headerOwner) {
            headerOwner = row.fOwner;
            DrawLayerHeader(canvas, row, y);
        }
        const int id = row.ChannelID();
        // Rows scrolled out of the image draw nothing (their keys reach 9 pixels up and down).
        const bool inView = y + kRowSpacing >= 0 && y - kRowSpacing < height;
        if (inView && id != kLayerMarkersID && id != kDocumentMarkersID)
            DrawRowBackground(canvas, row, y, x0, width, first, last);
        const AnimVal& keys = row.fKeys;
        const int count = inView ? keys.CountKeys() : 0;
        if (count > 0) {
            const int e = keys.GetKeyWhen(count - 1);
            for (int k = keys.FindKey(first); k < count && keys.GetKeyWhen(k) <= e; ++k) {
                const int frame = keys.GetKeyWhen(k);
                if (frame > kLowestShownFrame)
                    DrawKey(canvas, first, y, i, frame, row.fTimeOffset);
            }
        }
        y += kRowSpacing;
        anyDrawn = true;
        spacerSinceDrawn = false;
        if (row.fInfo.lastInGroup) {
            y += kRowSpacing;
            spacerSinceDrawn = true;
        }
    }
    g.EndDraw();
}

void TimelineWnd::DrawLayerHeader(TimelineCanvas& canvas, TimelineChannelData& row, int y)
{
    PF_Font* italic = PF_App::gItalicLargeFont;
    const PF_String shown = ShownName(ImageLayer::NameOf(*row.fOwner).Buffer());
    const char* name = shown.Buffer();
    const int lineHeight = italic ? italic->LineToLineHeight() : 12;
    const int nameWidth = italic ? italic->StringWidth(name, false) : 0;
    const PF_Rect r(21, y - 10 - lineHeight, 24 + nameWidth + 3, y - 4);
    // The name is hit where it shows: the rows image starts below the
    // seconds strip, and the part of a name scrolled out of it takes no press.
    const PF_Rect k = KeyframeRect();
    const int top = k.top + fRowHeight;
    row.fRect = PF_Rect(r.left + k.left, std::max(r.top + top, top), std::min(r.right + k.left, k.right),
                        std::min(r.bottom + top, k.bottom));
    if (row.fOwner == fDoc->SelLayer()) {
        canvas.SetColor(PF_ColorOps::Selection);
        canvas.FillRect(r);
        canvas.SetColor(PF_ColorOps::SelectedText);
        canvas.TextAt(name, italic, 24, y - 10, TEXT_RIGHT, TEXT_TOP);
    } else {
        canvas.SetColor(PF_ColorOps::Text);
        canvas.TextAt(name, PF_App::gBoldFont, 24, y - 10, TEXT_RIGHT, TEXT_TOP);
    }
}

// The row's two lines, or for an on/off row its bars where the value is on.
void TimelineWnd::DrawRowBackground(TimelineCanvas& canvas, const TimelineChannelData& row, int y, int x0,
                                    int width, int first, int last)
{
    const rgb_color bg = PF_ColorOps::WindowBackground;
    const auto drawLines = [&](int from, int to, rgb_color color) {
        canvas.SetColor(bg);
        canvas.Line(from, y - 1, to, y - 1);
        canvas.Line(from, y + 2, to, y + 2);
        canvas.SetColor(color);
        canvas.Line(from, y, to, y);
        canvas.Line(from, y + 1, to, y + 1);
    };
    if (!row.fInfo.showsOnOff) {
        drawLines(x0, width - 1, RowColor(row.fInfo));
        return;
    }
    AnimBool* onOff = nullptr;
    for (int s = 0; s < row.fInfo.subChannelCount && !onOff; ++s) {
        AnimChannel* channel = row.Channel(s, fDoc, true);
        if (channel && channel->ChannelType() == CHANNEL_BOOL)
            onOff = static_cast<AnimBool*>(channel);
    }
    if (!onOff)
        return;
    const rgb_color bar = row.fInfo.highlightOnOff ? rgb_color{152, 203, 102, 255} : RowColor(row.fInfo);
    const auto x = [&](int frame) { return fFrameWidth * (frame - first + 1); };
    const int start = std::max(first, 1);
    int runStart = -1;
    for (int j = start; j <= last; ++j) {
        const bool on = onOff->GetValue(Saturated(int64_t{j} + row.fTimeOffset));
        if (on && runStart < 0)
            runStart = j == start ? x0 : x(j);
        if (!on && runStart >= 0) {
            drawLines(runStart, x(j), bar);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        drawLines(runStart, x(last), bar);
}
