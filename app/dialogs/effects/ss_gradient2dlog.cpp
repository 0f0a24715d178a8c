#include "ss_gradient2dlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_padview.h"
#include "pf_popupmenu.h"
#include "zavolayer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kGrey{128, 128, 128, 255};

const char* const kTypeRequests[] = {
    "/Dialogs/Styles/Gradient2/Linear=Linear",
    "/Dialogs/Styles/Gradient2/Radial=Radial",
    "/Dialogs/Styles/Gradient2/Reflected=Reflected",
    "/Dialogs/Styles/Gradient2/Angle=Angle",
};

void BlendPixel(uint8_t* p, rgb_color c)
{
    const int a = c.a;
    p[1] = static_cast<uint8_t>((c.r * a + p[1] * (255 - a) + 127) / 255);
    p[2] = static_cast<uint8_t>((c.g * a + p[2] * (255 - a) + 127) / 255);
    p[3] = static_cast<uint8_t>((c.b * a + p[3] * (255 - a) + 127) / 255);
    p[0] = 255;
}

// Blends a colour over a rectangle of layer points (right and bottom
// included) in the layer's backing image.
void FillBlended(PF_Graphics* g, PF_Rect r, rgb_color c)
{
    PF_image part;
    g->FillImageWithPixelScaling(&part, r);
    if (!part.fPixels)
        return;
    for (int y = 0; y < part.fHeight; ++y)
        for (int x = 0; x < part.fWidth; ++x)
            BlendPixel(part.PixelAddress(x, y), c);
}

void FrameRect(PF_Graphics* g, PF_Rect r, rgb_color c)
{
    FillBlended(g, PF_Rect(r.left, r.top, r.right, r.top), c);
    FillBlended(g, PF_Rect(r.left, r.bottom, r.right, r.bottom), c);
    FillBlended(g, PF_Rect(r.left, r.top, r.left, r.bottom), c);
    FillBlended(g, PF_Rect(r.right, r.top, r.right, r.bottom), c);
}

// The marker's pointer: apex (x, top), base five points lower and ten wide.
void DrawPointer(PF_Graphics* g, int x, int top, bool filled)
{
    if (filled) {
        for (int row = 0; row <= 5; ++row)
            FillBlended(g, PF_Rect(x - row, top + row, x + row, top + row), PF_ColorOps::WidgetOutline);
        return;
    }
    g->SetSmoothing(true);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->DrawLine(static_cast<float>(x), static_cast<float>(top), static_cast<float>(x + 5), static_cast<float>(top + 5));
    g->DrawLine(static_cast<float>(x), static_cast<float>(top), static_cast<float>(x - 5), static_cast<float>(top + 5));
    g->SetSmoothing(false);
}

}  // namespace

SS_Gradient2Dlog::SS_Gradient2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                                   float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Gradient2/Title=Gradient"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_Gradient2Dlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                            PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_Gradient2Dlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    SS_Gradient2& copy = dialog->fEditStyle;
    CopyThroughLegacyText(effect, &copy, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    const ZavoLayer* layer = DrawingLayer(doc);
    const int frame = layer ? layer->CurFrame() : 0;
    for (auto& stop : copy.fStops) {
        stop->fLocation.SetCurFrame(frame, kMuteHonoured);
        stop->fColor.SetCurFrame(frame, kMuteHonoured);
        stop->fSelected = false;
    }
    if (!copy.fStops.empty())
        copy.fStops.front()->fSelected = true;
    Run(dialog, doc);
}

int SS_Gradient2Dlog::EditFrame() const
{
    if (!fEditStyle.fStops.empty())
        return fEditStyle.fStops.front()->fLocation.fCurFrame;
    // Without stops the drawing layer's frame serves, as it does for Edit.
    const ZavoLayer* layer = DrawingLayer(fDoc);
    return layer ? layer->CurFrame() : 0;
}

void SS_Gradient2Dlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddLabel(layout, "/Dialogs/Styles/Gradient2/Type=Type");
    fTypePopup = new PF_PopupMenu(128, true, kFollow, nullptr);
    auto* menu = new PF_Menu(DialogText("/Dialogs/Styles/Gradient2/Type=Type"));
    for (int i = 0; i < static_cast<int>(std::size(kTypeRequests)); ++i)
        menu->AddItem(DialogText(kTypeRequests[i]), 0, kLinearType + i, 0, nullptr);
    fTypePopup->SetMenu(menu);
    layout->AddChild(fTypePopup);
    fTransparencyCheck = new PF_CheckBox(
        DialogText("/Dialogs/Styles/Gradient2/AllowTransparency=Allow transparency"), kControlChanged, kFollow);
    layout->AddChild(fTransparencyCheck);
    AddLabel(layout, "/Dialogs/Styles/Gradient2/Color=Color ");
    fColorSwatch = NewSwatch(kWhite, kStopColor);
    layout->AddChild(fColorSwatch);
    layout->AddPadding(8);
    fGradientBar = new PF_PadView(PF_Point(256, 24));
    layout->AddChild(fGradientBar);
    layout->Pop();
}

void SS_Gradient2Dlog::UpdateData(bool fromControls)
{
    PF_Menu* menu = fTypePopup->Menu();
    if (fromControls) {
        for (int i = 0; i < menu->CountItems(); ++i) {
            const PF_MenuItem* item = menu->ItemAt(i);
            if (item->fChecked && item->fCommand >= kLinearType && item->fCommand <= kLinearType + 3)
                fEditStyle.fGradientType = item->fCommand - kLinearType;
        }
        fEditStyle.fThroughAlpha = fTransparencyCheck->Value();
        return;
    }
    for (int i = 0; i < menu->CountItems(); ++i)
        menu->ItemAt(i)->fChecked = false;
    menu->SetChecked(kLinearType + fEditStyle.fGradientType, true);
    fTypePopup->RedrawWidget();
    fTransparencyCheck->SetValue(fEditStyle.fThroughAlpha, true, false);
    if (!fEditStyle.fStops.empty())
        fColorSwatch->SetValue(fEditStyle.fStops.front()->fColor.value, true, false);
}

void SS_Gradient2Dlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}

void SS_Gradient2Dlog::InitBackground()
{
    StyleDlog::InitBackground();
    DrawGradient();
}

void SS_Gradient2Dlog::HandleMessage(PF_Message* message)
{
    const int what = message ? message->fWhat : 0;
    if (what >= kLinearType && what <= kLinearType + 3) {
        SendMessage(kControlChanged);
    } else if (what == kStopColor) {
        const rgb_color colour = fColorSwatch->Value();
        for (auto& stop : fEditStyle.fStops)
            if (stop->fSelected)
                StoreAt(stop->fColor, stop->fColor.fCurFrame, colour);
        StopsChanged(true);
    } else {
        StyleDlog::HandleMessage(message);
    }
}

PF_Rect SS_Gradient2Dlog::BarFrame() const
{
    return fGradientBar ? fGradientBar->LayerFrame() : PF_Rect(0, 0, 1, 1);
}

int SS_Gradient2Dlog::MarkerPosition(float location) const
{
    const PF_Rect bar = BarFrame();
    const long x = std::lround(location * static_cast<float>(bar.right - bar.left) + static_cast<float>(bar.left));
    return static_cast<int>(std::clamp<long>(x, bar.left, bar.right));
}

float SS_Gradient2Dlog::PointerLocation(int x) const
{
    const PF_Rect bar = BarFrame();
    const float span = static_cast<float>(std::max(1, bar.right - bar.left));
    return std::clamp(static_cast<float>(x - bar.left) / span, 0.0f, 1.0f);
}

int SS_Gradient2Dlog::StopNear(int x) const
{
    for (int i = 0; i < fEditStyle.CountStops(); ++i)
        if (std::abs(MarkerPosition(fEditStyle.fStops[static_cast<size_t>(i)]->fLocation.value) - x) <= kMarkerReach)
            return i;
    return -1;
}

void SS_Gradient2Dlog::SortStops()
{
    auto& stops = fEditStyle.fStops;
    for (size_t j = 1; j < stops.size(); ++j) {
        const float location = stops[j]->fLocation.value;
        for (size_t k = 0; k < j; ++k)
            if (stops[k]->fLocation.value > location) {
                std::rotate(stops.begin() + static_cast<std::ptrdiff_t>(k), stops.begin() + static_cast<std::ptrdiff_t>(j),
                            stops.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                break;
            }
    }
}

int SS_Gradient2Dlog::AppendStop(float location, rgb_color colour)
{
    const int frame = EditFrame();
    auto stop = std::make_unique<GradientStop>();
    StoreAt(stop->fLocation, frame, location);
    StoreAt(stop->fColor, frame, colour);
    stop->fSelected = true;
    const GradientStop* added = stop.get();
    fEditStyle.fStops.push_back(std::move(stop));
    SortStops();
    for (int i = 0; i < fEditStyle.CountStops(); ++i)
        if (fEditStyle.fStops[static_cast<size_t>(i)].get() == added)
            return i;
    return -1;
}

void SS_Gradient2Dlog::ShowStopColour(int index)
{
    fColorSwatch->SetValue(fEditStyle.fStops[static_cast<size_t>(index)]->fColor.value, true, false);
    fColorSwatch->Enable(true);
}

void SS_Gradient2Dlog::CountClick(int index)
{
    const float elapsed = fClickTimer.IsRunning() ? fClickTimer.ElapsedTime() : 0.0f;
    if (index == fLastClickStop && elapsed <= 1.0f) {
        ++fClickCount;
    } else {
        fClickCount = 1;
        fClickTimer.Start();
    }
    fLastClickStop = index;
}

void SS_Gradient2Dlog::StopsChanged(bool preview)
{
    DrawGradient();
    Refresh(PF_Rect(0, 0, Width(), Height()));
    if (preview)
        SendMessage(kControlChanged);
}

void SS_Gradient2Dlog::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_Rect bar = BarFrame();
    const PF_Rect strip(bar.left - kMarkerReach, bar.bottom + 1, bar.right + kMarkerReach, bar.bottom + 16);
    if (!strip.Contains(where)) {
        StyleDlog::OnMouseDown(where, button, modifiers, details);
        return;
    }
    fDragStop = -1;
    const bool copying = (modifiers & PF_Modifier::Option) != 0;
    for (auto& stop : fEditStyle.fStops)
        stop->fSelected = false;
    const int near = StopNear(where.x);
    if (near >= 0 && !copying) {
        fDragStop = near;
        fEditStyle.fStops[static_cast<size_t>(near)]->fSelected = true;
        ShowStopColour(near);
        CountClick(near);
    } else if (near >= 0) {
        const GradientStop& picked = *fEditStyle.fStops[static_cast<size_t>(near)];
        fDragStop = AppendStop(picked.fLocation.value, picked.fColor.value);
        ShowStopColour(fDragStop);
    } else if (!copying) {
        // The new stop takes the colour the gradient has there, so its look stays.
        const float location = PointerLocation(where.x);
        PF_ColorVector colour(1.0f, 1.0f, 1.0f, 1.0f);
        fEditStyle.ValueToColor(location, colour);
        fDragStop = AppendStop(location, colour.AsColorStruct());
        ShowStopColour(fDragStop);
    }
    StopsChanged(false);
}

void SS_Gradient2Dlog::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (fDragStop < 0 || fDragStop >= fEditStyle.CountStops()) {
        StyleDlog::OnMouseMove(where, modifiers, details);
        return;
    }
    GradientStop* dragged = fEditStyle.fStops[static_cast<size_t>(fDragStop)].get();
    StoreAt(dragged->fLocation, dragged->fLocation.fCurFrame, PointerLocation(where.x));
    SortStops();
    for (int i = 0; i < fEditStyle.CountStops(); ++i)
        if (fEditStyle.fStops[static_cast<size_t>(i)].get() == dragged)
            fDragStop = i;
    StopsChanged(true);
}

void SS_Gradient2Dlog::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    if (fDragStop < 0) {
        StyleDlog::OnMouseUp(where, button, modifiers, details);
        return;
    }
    fDragStop = -1;
    if (fClickCount == 2 && fClickTimer.ElapsedTime() < 1.0f) {
        fColorSwatch->OnMouseUp(PF_Point(0, 0), 0, 0, nullptr);
        SendMessage(kStopColor);
    }
}

void SS_Gradient2Dlog::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (key != PF_Key::Delete && key != PF_Key::Backspace) {
        StyleDlog::OnKeyDown(key, modifiers, plainKey);
        return;
    }
    auto& stops = fEditStyle.fStops;
    if (stops.size() <= 2)
        return;
    const auto selected = std::find_if(stops.begin(), stops.end(), [](const auto& stop) { return stop->fSelected; });
    if (selected == stops.end())
        return;
    stops.erase(selected);
    // The indexes moved: a click on the stop now at the deleted one's index starts a new series.
    fLastClickStop = -1;
    StopsChanged(true);
}

void SS_Gradient2Dlog::DrawGradient()
{
    PF_Graphics* g = LayerGraphics();
    if (!g || !fGradientBar)
        return;
    const PF_Rect bar = BarFrame();
    const int l = bar.left, tp = bar.top, r = bar.right, b = bar.bottom;
    FillBlended(g, PF_Rect(l - 10, tp, r + 10, b + 20), PF_ColorOps::WindowBackground);
    // The gradient over a checkerboard of 8-point squares, per backing pixel.
    PF_image part;
    g->FillImageWithPixelScaling(&part, bar);
    const int s = std::max(1, PixelScale());
    const int q = 8 * s;
    for (int i = 0; part.fPixels && i < part.fWidth; ++i) {
        const int x = l + i / s;
        PF_ColorVector colour(1.0f, 1.0f, 1.0f, 1.0f);
        fEditStyle.ValueToColor(std::clamp(static_cast<float>(x - l) / static_cast<float>(std::max(1, r - l)), 0.0f, 1.0f),
                                colour);
        const rgb_color c = colour.AsColorStruct();
        for (int j = 0; j < part.fHeight; ++j) {
            uint8_t* p = part.PixelAddress(i, j);
            const rgb_color check = ((i & q) != 0) != ((j & q) != 0) ? kGrey : kWhite;
            p[0] = 255;
            p[1] = check.r;
            p[2] = check.g;
            p[3] = check.b;
            BlendPixel(p, c);
        }
    }
    FrameRect(g, PF_Rect(l - 1, tp - 1, r + 1, b + 1), PF_ColorOps::WidgetOutline);
    const int B = b + 1;
    for (const auto& stop : fEditStyle.fStops) {
        const int x = MarkerPosition(stop->fLocation.value);
        const PF_Rect box(x - 5, B + 6, x + 5, B + 16);
        FillBlended(g, box, kWhite);
        FillBlended(g, PF_Rect(x - 5, B + 6, x, B + 11), kGrey);
        FillBlended(g, PF_Rect(x + 1, B + 12, x + 5, B + 16), kGrey);
        FillBlended(g, box, stop->fColor.value);
        FrameRect(g, box, PF_ColorOps::WidgetOutline);
        DrawPointer(g, x, B + 1, stop->fSelected);
    }
}
