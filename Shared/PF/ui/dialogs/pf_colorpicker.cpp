/*
 * Runs a modal colour picker whose state is one colour kept in two forms, RGB in fColor and HSV in
 * fHsv, both carrying the same alpha. Pointer drags on the square and the hue slider change the
 * HSV form and derive RGB from it; typed numbers, hex text, screen pixels and dropped colours set
 * RGB and derive HSV. After a change the gradients are painted straight into the dialog's layer
 * image, markers are drawn over them, the fields are rewritten and, with constant messages on, the
 * swatch is told. The layout must be done before the rectangles are stored, and the image windows
 * must be taken from the layer before anything is painted through them. A drag out of the sample
 * lends the window a payload that the picker owns and must discard before it goes away.
 */
#include "pf_colorpicker.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_colorops.h"
#include "pf_colorswatch.h"
#include "pf_cursor.h"
#include "pf_deletionwatch.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_keys.h"
#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_padview.h"
#include "pf_screen.h"
#include "pf_space.h"
#include "pf_staticpicture.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFollowLeftTop = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kSquare = 250;
constexpr int kSliderWidth = 20;

// Rounds to the nearest integer with halves going away from zero, so 2.5 gives 3 and -2.5 gives
// -3.
int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

uint8_t ClampByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The alpha is copied by hand here and in Hsv, so it survives a round trip between the two forms
// whatever the conversion itself puts there.
rgb_color Rgb(hsv_color hsv)
{
    rgb_color color = PF_ColorOps::Hsv2Rgb(hsv);
    color.a = hsv.a;
    return color;
}

hsv_color Hsv(rgb_color color)
{
    hsv_color hsv = PF_ColorOps::Rgb2Hsv(color);
    hsv.a = color.a;
    return hsv;
}

// Writes four bytes with no bounds check: the image must have 32-bit pixels and the caller must
// keep x and y inside it.
void PutPixel(const PF_image& image, int x, int y, uint32_t value)
{
    std::memcpy(image.PixelAddress(x, y), &value, sizeof value);
}

PF_Rect Grown(PF_Rect r, int by)
{
    return PF_Rect(r.left - by, r.top - by, r.right + by, r.bottom + by);
}

// Both edges count as inside, which matches the stored rectangles, whose right and bottom are the
// last pixel and not one past it.
bool Holds(const PF_Rect& r, PF_Point p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Reading stops at the first character that is no hex digit, so "1g" gives 1 while "g1" gives 0.
// The mask keeps the result in one byte.
int PairValue(const std::string& pair)
{
    unsigned int value = 0;
    if (pair.empty() || std::sscanf(pair.c_str(), "%x", &value) != 1)
        return 0;
    return static_cast<int>(value & 0xff);
}

// The colour in a dragged "application/x-color" item: four 16-bit channels.
bool ColorFromDragBytes(const PF_DragData& data, rgb_color* color)
{
    // A payload shorter than the four channels is refused before the copy, and the caller's colour
    // is then left as it was. Extra bytes after the eighth are ignored.
    if (data.fFirst.fSize < 8 || !data.fFirst.fData)
        return false;
    uint16_t channels[4];
    // Copied rather than read through a cast pointer, because the incoming bytes need not be
    // aligned for 16-bit access.
    std::memcpy(channels, data.fFirst.fData, sizeof channels);
    *color = {static_cast<uint8_t>(channels[0] >> 8), static_cast<uint8_t>(channels[1] >> 8),
              static_cast<uint8_t>(channels[2] >> 8), static_cast<uint8_t>(channels[3] >> 8)};
    return true;
}

// The channel order r, g, b, a must stay the same as in ColorFromDragBytes. The block comes from
// new[] and passes to the caller, with its size of 8 bytes in *size.
uint8_t* DragBytesForColor(rgb_color color, int64_t* size)
{
    // A byte c becomes c * 257, so the high byte reads back exactly.
    const uint16_t channels[4] = {static_cast<uint16_t>(color.r * 257), static_cast<uint16_t>(color.g * 257),
                                  static_cast<uint16_t>(color.b * 257), static_cast<uint16_t>(color.a * 257)};
    auto* bytes = new uint8_t[sizeof channels];
    std::memcpy(bytes, channels, sizeof channels);
    *size = sizeof channels;
    return bytes;
}

// The channel fields share one message id, so the handler can't tell which was edited and reads
// them all again.
PF_TextControl* MakeNumberField()
{
    auto* field = new PF_TextControl(40, nullptr, PF_ColorPicker::kNumberTyped, PF_TextControl::FIELD_UINT, 3);
    field->SetConstantMessages(true);
    field->SetWheelInc(5);
    return field;
}

}  // namespace

PF_ColorPicker::PF_ColorPicker(PF_Wnd* owner, rgb_color color, bool withAlpha, PF_Handler* swatch, int messageId)
    : PF_Dialog(PF_AlertString("/Dialogs/ColorPicker/Title=Color Picker"), owner),
      fWithAlpha(withAlpha),
      fSwatch(swatch),
      fMessageId(messageId)
{
    fWindowName = "PF_ColorPicker";
    // Done before the colour is stored, so that the current and the starting colour are both
    // opaque when there is no alpha slider to change them.
    if (!withAlpha)
        color.a = 255;
    fColor = fStartColor = color;
    fHsv = fStartHsv = Hsv(color);
    // The order matters: BuildLayout creates the views, DoLayout gives them their places, and
    // StoreRects then reads those places for drawing and hit tests.
    BuildLayout();
    DoLayout();
    StoreRects();
}

PF_ColorPicker::~PF_ColorPicker()
{
    // The payload may point at fDragImage, a member that is destroyed after this body ends, so the
    // payload has to go first.
    DiscardPayload();
}

int PF_ColorPicker::RunForSwatch(PF_ColorSwatch& swatch, rgb_color start)
{
    PF_Layer* layer = swatch.Layer();
    // A swatch that is not in a layer yields a picker without an owner window.
    auto* picker = new PF_ColorPicker(layer ? layer->Window() : nullptr, start, swatch.HasAlpha(), &swatch,
                                      swatch.MessageId());
    picker->SetConstantMessages(swatch.SendsConstantMessages());
    swatch.SetOpenPicker(picker);
    // DoModal handles events until the dialog closes, and the swatch can be deleted meanwhile. The
    // watch is set up first so that the swatch is touched afterwards only if it still exists.
    const PF_DeletionWatch watch(&swatch);
    const int code = picker->DoModal();  // the dialog window deletes the picker
    if (!watch.Gone())
        swatch.SetOpenPicker(nullptr);
    return code;
}

// --- Layout ---

void PF_ColorPicker::BuildLayout()
{
    auto* root = new PF_LayoutView(1, 14, PF_Point(14, 14), 3);
    root->Push(0, 0, 14, PF_Point(0, 0));
    fShadeView = new PF_PadView(PF_Point(kSquare, kSquare));
    root->AddChildWithOptions(fShadeView, 0, 0);
    fHueView = new PF_PadView(PF_Point(kSliderWidth, kSquare));
    root->AddChildWithOptions(fHueView, 0, 0);
    if (fWithAlpha) {
        fAlphaView = new PF_PadView(PF_Point(kSliderWidth, kSquare));
        root->AddChildWithOptions(fAlphaView, 0, 0);
    }
    root->Push(1, 0, 8, PF_Point(0, 0));
    fSampleView = new PF_PadView(PF_Point(80, 48));
    root->AddChildWithOptions(fSampleView, 3, 0);
    root->Push(0, 3, 8, PF_Point(0, 0));
    const char* labels[4] = {"/Dialogs/ColorPicker/Red=Red", "/Dialogs/ColorPicker/Green=Green",
                             "/Dialogs/ColorPicker/Blue=Blue", "/Dialogs/ColorPicker/Alpha=Alpha"};
    // Alpha is the last label and the last field, so three channels simply leave it out.
    // fFields[3] then stays null, which WriteAlphaField tests.
    const int channels = fWithAlpha ? 4 : 3;
    root->Push(1, 0, 8, PF_Point(0, 0));
    for (int i = 0; i < channels; ++i)
        root->AddChildWithOptions(new PF_StaticText(PF_AlertString(labels[i]), TEXT_LEFT, 3), 0, 0);
    root->Pop();
    root->Push(1, 0, 8, PF_Point(0, 0));
    for (int i = 0; i < channels; ++i) {
        fFields[i] = MakeNumberField();
        root->AddChildWithOptions(fFields[i], 0, 0);
    }
    root->Pop();
    // Closes the group that holds the labels and the fields; the two inner groups have already
    // been closed.
    root->Pop();
    root->AddPadding(8);
    root->AddPadding(8);
    root->Push(0, 1, 8, PF_Point(0, 0));
    root->AddChildWithOptions(new PF_StaticText("#", TEXT_LEFT, 3), 0, 0);
    fHexField = new PF_TextControl(0, "DDDDDD", kHexTyped, PF_TextControl::FIELD_TEXT, 3);
    fHexField->SetConstantMessages(true);
    fHexField->SetNoNativeEditing(true);
    root->AddChildWithOptions(fHexField, 0, 0);
    root->Pop();
    // This Pop and the next close the sample's group and the very first one, so the eyedropper and
    // the buttons start a new group directly under the root. Each Push in this method needs its
    // Pop, or later children land in the wrong group.
    root->Pop();
    root->Pop();

    root->Push(0, 0, 8, PF_Point(0, 0));
    // The swatch's picture, recoloured to the interface colours as there.
    const PF_image* eyedropper =
        PF_App::gApp ? PF_App::gApp->ResourceImage("pf_widgets/eyedropper", true, nullptr) : nullptr;
    fEyedropperView = new PF_StaticPicture(eyedropper,
                                           PF_AlertString("/Dialogs/ColorPicker/DragAndReleaseToSetCurrentColor=Drag "
                                                          "and release over a color on the screen to set the current "
                                                          "color"),
                                           kFollowLeftTop, nullptr);
    fEyedropperView->SetToolTipDelay(0.75f);  // the usual pause, as on the swatch
    root->AddChildWithOptions(fEyedropperView, 0, 0);
    // The gap grows with the interface font: height 11 gives 20 pixels and height 22 gives 40.
    // Without a font the height counts as 11.
    const int control = Round(20.0 * (PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11) / 11.0);
    root->AddChildWithOptions(new PF_Space(control, control), 0, 0);
    auto* cancel = new PF_Button(PF_AlertString("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollowLeftTop);
    root->AddChildWithOptions(cancel, 0, 0);
    auto* ok = new PF_Button(PF_AlertString("/Strings/OK=OK"), kOK, 64, true, kFollowLeftTop);
    root->AddChildWithOptions(ok, 0, 0);
    root->Pop();
    AddChild(root);
    fDefaultButton = ok;
    fCancelButton = cancel;
}

// These are copies, not live values: if the views are ever moved after construction, this has to
// run again or drawing and hit tests use the old places.
void PF_ColorPicker::StoreRects()
{
    fShadeRect = fShadeView->LayerFrame();
    fHueRect = fHueView->LayerFrame();
    if (fAlphaView)
        fAlphaRect = fAlphaView->LayerFrame();
    fSampleRect = fSampleView->LayerFrame();
    fEyedropperRect = fEyedropperView->LayerFrame();
}

// --- Images ---

void PF_ColorPicker::MakeImageWindow(PF_View* view, PF_image* image)
{
    *image = PF_image();
    const PF_image& layerImage = Image();
    if (!view || !layerImage.fPixels)
        return;
    // Uses the pixel-scaled frame because it indexes real image pixels, unlike the rectangles from
    // StoreRects, which serve drawing calls and pointer positions.
    const PF_Rect r = view->LayerFrameWithPixelScaling();
    if (r.right < 0 || r.bottom < 0 || r.left >= layerImage.fWidth || r.top >= layerImage.fHeight)
        return;
    if (PF_ImageOps::FillImage(&layerImage, r, image, true) != 0)
        *image = PF_image();
    image->fHiRes = nullptr;
}

// Paints saturation from left to right and value from bottom to top for the current hue, so it
// must run again when the hue changes. It also runs when only the marker moves, since repainting
// is what erases the old marker.
void PF_ColorPicker::UpdateShadeImage()
{
    const PF_image& image = fShadeImage;
    if (!image.fPixels)
        return;
    const int n = image.fHeight, m = image.fWidth;
    for (int i = 0; i < n; ++i) {
        // With 250 rows, row 0 gives 255, row 1 gives 253.98, rounded to 254, and row 249 gives 0.
        // An image one row high would divide by zero and uses 255 instead.
        const double value = n > 1 ? 255.0 - i / double(n - 1) * 255.0 : 255.0;
        const uint8_t v = ClampByte(Round(std::clamp(value, 0.0, 255.0)));
        for (int j = 0; j < m; ++j) {
            const double saturation = m > 1 ? j * 255.0 / (m - 1) : 0.0;
            const uint8_t s = ClampByte(Round(std::clamp(saturation, 0.0, 255.0)));
            const rgb_color c = PF_ColorOps::Hsv2Rgb(hsv_color {fHsv.h, s, v, 255});
            PutPixel(image, j, i, PF_image::PixelValue32(rgb_color {c.r, c.g, c.b, 255}));
        }
    }
}

void PF_ColorPicker::UpdateHueImage()
{
    const PF_image& image = fHueImage;
    if (!image.fPixels)
        return;
    const int n = image.fHeight;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? 1.0 - i / double(n - 1) : 1.0;
        // The hue is cut off, not rounded: with 250 rows, row 1 gives 253.97 and so hue 253.
        const auto hue = static_cast<uint8_t>(std::clamp(t * 255.0, 0.0, 255.0));
        const rgb_color c = PF_ColorOps::Hsv2Rgb(hsv_color {hue, 255, 255, 255});
        const uint32_t value = PF_image::PixelValue32(rgb_color {c.r, c.g, c.b, 255});
        for (int j = 0; j < image.fWidth; ++j)
            PutPixel(image, j, i, value);
    }
}

// The picture doesn't depend on the chosen colour. It is a checkerboard that fades to white
// towards the top, and it is repainted on an alpha change to wipe out the old marker.
void PF_ColorPicker::UpdateAlphaImage()
{
    const PF_image& image = fAlphaImage;
    if (!fWithAlpha || !image.fPixels)
        return;
    const int n = image.fHeight;
    auto channel = [](double base, double range, double t) {
        return static_cast<uint8_t>(std::clamp(base + range * t, 0.0, 255.0));
    };
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? 1.0 - i / double(n - 1) : 1.0;
        // At the bottom t is 0 and the two tiles are 179, 205, 154 and 154, 179, 205. At the top t
        // is 1 and every channel adds up to 255, so both tiles are white.
        const rgb_color first {channel(179, 76, t), channel(205, 50, t), channel(154, 101, t), 255};
        const rgb_color second {channel(154, 101, t), channel(179, 76, t), channel(205, 50, t), 255};
        for (int j = 0; j < image.fWidth; ++j) {
            // The shift by 3 makes tiles of 8 by 8 pixels: row 3, column 9 lies in tile row 0 and
            // tile column 1, which differ, so it takes the second colour.
            const bool same = ((i >> 3) & 1) == ((j >> 3) & 1);
            PutPixel(image, j, i, PF_image::PixelValue32(same ? first : second));
        }
    }
}

// The checkerboard goes down first, then the upper half is tinted with the current colour and the
// lower half with the starting one.
void PF_ColorPicker::UpdateSampleImage()
{
    const PF_image& image = fSampleImage;
    if (!image.fPixels)
        return;
    const uint32_t white = PF_image::PixelValue32(rgb_color {255, 255, 255, 255});
    const uint32_t grey = PF_image::PixelValue32(rgb_color {128, 128, 128, 255});
    for (int i = 0; i < image.fHeight; ++i) {
        for (int j = 0; j < image.fWidth; ++j)
            PutPixel(image, j, i, ((i >> 3) & 1) == ((j >> 3) & 1) ? white : grey);
    }
    // A height of 48 splits into rows 0 to 23 and 24 to 47. With an odd height the lower half gets
    // the extra row, and with a height of 1 the upper half is empty and is skipped.
    const int half = image.fHeight / 2;
    PF_image upper, lower;
    // The half images share the sample's pixels, so tinting them changes the layer directly and
    // nothing has to be copied back.
    if (half > 0 && PF_ImageOps::FillImage(&image, PF_Rect(0, 0, image.fWidth - 1, half - 1), &upper, true) == 0)
        PF_ImageOps::TintImage(&upper, fColor);
    if (PF_ImageOps::FillImage(&image, PF_Rect(0, half, image.fWidth - 1, image.fHeight - 1), &lower, true) == 0)
        PF_ImageOps::TintImage(&lower, fStartColor);
}

// --- Markers and outlines ---

void PF_ColorPicker::DrawShadeSlider()
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    const PF_Rect r = fShadeRect;
    const int x = Round(fHsv.s * double(r.right - r.left) / 255.0 + r.left);
    // The negative divisor turns the axis round: value 255 lands on the top edge and value 0 on
    // the bottom edge. ShadeFromPoint holds the reverse of both formulas, so the two must change
    // together.
    const int y = Round(fHsv.v * double(r.bottom - r.top) / -255.0 + r.bottom);
    // Near an edge the circles reach past the square; the clip keeps them off the outline, which
    // is redrawn only with the whole background.
    graphics->SetClipRect(r);
    graphics->SetColor(rgb_color {0, 0, 0, 255});
    // A black ring inside a white one stays visible on dark and on light colours alike.
    graphics->FrameOval(PF_Rect(x - 3, y - 3, x + 3, y + 3));
    graphics->SetColor(rgb_color {255, 255, 255, 255});
    graphics->FrameOval(PF_Rect(x - 4, y - 4, x + 4, y + 4));
    // The graphics object is shared by the layer's other drawing, so the clip is opened to the
    // full layer again; otherwise later drawing would be cut to this square.
    graphics->SetClipRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    Refresh(r);
}

void PF_ColorPicker::DrawMarkerAt(PF_Rect r, int y)
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    const rgb_color black {0, 0, 0, 255}, white {255, 255, 255, 255};
    graphics->SetClipRect(r);
    graphics->SetColor(black);
    graphics->DrawLine(float(r.left), float(y), float(r.right), float(y));
    // The knobs are centred one pixel outside the slider on either side, and the clip to r leaves
    // just their inner parts visible.
    for (const PF_Rect& knob : {PF_Rect(r.left - 4, y - 3, r.left + 2, y + 3), PF_Rect(r.right - 2, y - 3, r.right + 4, y + 3)}) {
        graphics->SetColor(white);
        graphics->FillOval(knob);
        graphics->SetColor(black);
        graphics->FrameOval(knob);
    }
    graphics->SetClipRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    Refresh(r);
}

void PF_ColorPicker::DrawHueSlider()
{
    const PF_Rect r = fHueRect;
    // Over an edge distance of 249, hue 254, the highest that HueFromPoint gives, lands on the top
    // row, and hue 0 lands one row above the bottom.
    DrawMarkerAt(r, Round(fHsv.h * double(r.bottom - r.top) / -255.0 + (r.bottom - 1)));
}

void PF_ColorPicker::DrawAlphaSlider()
{
    if (!fWithAlpha)
        return;
    const PF_Rect r = fAlphaRect;
    DrawMarkerAt(r, Round(fHsv.a * double(r.bottom - r.top) / -255.0 + r.bottom));
}

// Draws two nested frames outside r, the outer one 2 pixels away and the shaded one 1 pixel away,
// so the picture itself isn't touched.
void PF_ColorPicker::DrawOutline(PF_Rect r)
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    const PF_Rect g = Grown(r, 2);
    const auto line = [graphics](int x1, int y1, int x2, int y2) {
        graphics->DrawLine(float(x1), float(y1), float(x2), float(y2));
    };
    graphics->SetColor(PF_ColorOps::WidgetShadow);
    line(g.left + 1, g.top + 1, g.right - 1, g.top + 1);
    line(g.left + 1, g.top + 1, g.left + 1, g.bottom - 1);
    graphics->SetColor(PF_ColorOps::WidgetHighlight);
    line(g.left + 1, g.bottom - 1, g.right - 1, g.bottom - 1);
    line(g.right - 1, g.top + 1, g.right - 1, g.bottom - 1);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    line(g.left, g.top, g.right, g.top);
    line(g.left, g.bottom, g.right, g.bottom);
    line(g.left, g.top, g.left, g.bottom);
    line(g.right, g.top, g.right, g.bottom);
}

// The base class paints the background first, since it would cover anything drawn earlier. The
// image windows are then taken afresh because they point into the layer's pixels, and the
// pictures, outlines and drop frame follow on top.
void PF_ColorPicker::InitBackground()
{
    PF_Dialog::InitBackground();
    MakeImageWindow(fShadeView, &fShadeImage);
    MakeImageWindow(fHueView, &fHueImage);
    if (fWithAlpha)
        MakeImageWindow(fAlphaView, &fAlphaImage);
    MakeImageWindow(fSampleView, &fSampleImage);
    RedoAll();
    DrawOutline(fShadeRect);
    DrawOutline(fHueRect);
    if (fWithAlpha)
        DrawOutline(fAlphaRect);
    DrawOutline(fSampleRect);
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    if (fDropHighlight) {
        const float right = float(Width() - 1), bottom = float(Height() - 1);
        graphics->SetColor(PF_ColorOps::HighlightColor);
        graphics->SetPenWidth(2);
        graphics->DrawLine(1, 1, right, 1);
        graphics->DrawLine(right, 1, right, bottom);
        graphics->DrawLine(right, bottom, 1, bottom);
        graphics->DrawLine(1, bottom, 1, 1);
        graphics->SetPenWidth(1);
    }
}

// The pictures are painted before the markers, because painting a picture covers its marker.
void PF_ColorPicker::RedoAll()
{
    UpdateShadeImage();
    UpdateHueImage();
    UpdateAlphaImage();
    UpdateSampleImage();
    DrawShadeSlider();
    DrawHueSlider();
    DrawAlphaSlider();
}

// The smaller repaint for changes that can't touch alpha. The square is included because its
// colours depend on the hue.
void PF_ColorPicker::RedoHueAndShade()
{
    UpdateHueImage();
    DrawHueSlider();
    UpdateShadeImage();
    DrawShadeSlider();
    UpdateSampleImage();
}

// --- Values from the pointer ---

void PF_ColorPicker::ShadeFromPoint(PF_Point p)
{
    const PF_Rect r = fShadeRect;
    // A drag goes on outside the square, so the result is clamped to its edge. With an edge
    // distance of 249, a point 125 right of the left edge gives 128.01, so saturation 128.
    const uint8_t s = ClampByte(Round((p.x - r.left) * 255.0 / (r.right - r.left)));
    const uint8_t v = ClampByte(Round((p.y - r.bottom) * 255.0 / (r.top - r.bottom)));
    // Pointer moves that give the same values stop here, which saves the repaint and sends no
    // repeated message.
    if (s == fHsv.s && v == fHsv.v)
        return;
    fHsv.s = s;
    fHsv.v = v;
    // RGB is derived from HSV and not converted back. A black or grey has no hue of its own, so a
    // round trip would lose the hue the user had set.
    fColor = Rgb(fHsv);
    UpdateShadeImage();
    DrawShadeSlider();
    UpdateSampleImage();
    WriteChannelFields();
    WriteHexField();
    RefreshSample();
    SendLiveIfConstant();
}

void PF_ColorPicker::HueFromPoint(PF_Point p)
{
    const PF_Rect r = fHueRect;
    // The scale runs from 0 at the bottom to 254 at the top, one less than for the other channels,
    // and points beyond the ends are clamped.
    const uint8_t h = static_cast<uint8_t>(std::clamp(Round((p.y - r.bottom) * 254.0 / (r.top - r.bottom)), 0, 254));
    if (h == fHsv.h)
        return;
    fHsv.h = h;
    fColor = Rgb(fHsv);
    RedoHueAndShade();
    WriteChannelFields();
    WriteHexField();
    RefreshSample();
    SendLiveIfConstant();
}

void PF_ColorPicker::AlphaFromPoint(PF_Point p)
{
    const PF_Rect r = fAlphaRect;
    const uint8_t a = ClampByte(Round((p.y - r.bottom) * 255.0 / (r.top - r.bottom)));
    if (a == fHsv.a)
        return;
    // Alpha is held in both forms of the colour and both have to change together, or the next
    // Rgb(fHsv) would bring the old alpha back.
    fHsv.a = fColor.a = a;
    UpdateAlphaImage();
    DrawAlphaSlider();
    UpdateSampleImage();
    WriteAlphaField();
    RefreshSample();
    SendLiveIfConstant();
}

// --- Fields and messages ---

PF_String PF_ColorPicker::HexText(rgb_color color)
{
    // Six digits and the terminator fit in the eight bytes, and the zeros left at the end pass
    // through toupper unchanged.
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02x%02x%02x", color.r, color.g, color.b);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return PF_String(text);
}

rgb_color PF_ColorPicker::ColorFromHex(const char* text, rgb_color color)
{
    std::string rest = text ? text : "";
    int channels[3] = {0, 0, 0};
    // Works from blue back to red, cutting the text from its end. "FFF" gives "FF" for blue, "F"
    // for green and nothing for red, so the colour is 0, 15, 255.
    for (int i = 2; i >= 0; --i) {
        const size_t take = std::min<size_t>(2, rest.size());
        channels[i] = PairValue(rest.substr(rest.size() - take));
        rest.erase(rest.size() - take);
    }
    color.r = static_cast<uint8_t>(channels[0]);
    color.g = static_cast<uint8_t>(channels[1]);
    color.b = static_cast<uint8_t>(channels[2]);
    return color;
}

// Red, green and blue only; callers that may have changed alpha also call WriteAlphaField.
void PF_ColorPicker::WriteChannelFields()
{
    const uint8_t values[3] = {fColor.r, fColor.g, fColor.b};
    for (int i = 0; i < 3; ++i)
        fFields[i]->SetValue(std::to_string(values[i]).c_str(), true, true);
}

void PF_ColorPicker::WriteAlphaField()
{
    if (fFields[3])
        fFields[3]->SetValue(std::to_string(fColor.a).c_str(), true, true);
}

void PF_ColorPicker::WriteHexField()
{
    fHexField->SetValue(HexText(fColor).Buffer(), true, true);
}

void PF_ColorPicker::RefreshSample()
{
    Refresh(fSampleRect);
}

// The message lives on the stack for the length of this call. Without a swatch nothing is sent.
void PF_ColorPicker::SendLive(rgb_color color)
{
    if (!fSwatch)
        return;
    PF_Message message(fMessageId);
    message.Set("color", color);
    fSwatch->SendMessage(&message);
}

void PF_ColorPicker::SendLiveIfConstant()
{
    if (fConstantMessages)
        SendLive(fColor);
}

void PF_ColorPicker::NumberTyped()
{
    // Out-of-range numbers are corrected first, so the colour read next agrees with what the
    // fields show.
    ValidateData();
    UpdateData(true);
    RedoAll();
    RefreshSample();
    SendLiveIfConstant();
}

// The text stays as typed: its pairs are read from the right, and a pair
// that is no hexadecimal number gives 0.
void PF_ColorPicker::HexTyped()
{
    // The channel fields are rewritten below but the hex field is not, as that would change the
    // text under the user's cursor.
    SetColorKeepingAlpha(ColorFromHex(fHexField->Value(), fColor));
    RedoAll();
    WriteChannelFields();
    RefreshSample();
    SendLiveIfConstant();
}

// For sources that know only red, green and blue. HSV is computed after the alpha is put back, so
// both forms carry it.
void PF_ColorPicker::SetColorKeepingAlpha(rgb_color rgb)
{
    rgb.a = fColor.a;
    fColor = rgb;
    fHsv = Hsv(fColor);
}

// Focused with its whole text selected, so typing replaces it.
void PF_ColorPicker::FocusHexField()
{
    if (FocusView() != fHexField)
        SetFocus(fHexField);
    // Acts as if the user had pressed the select-all shortcut in the field.
    fHexField->OnKeyDown('a', PF_Modifier::Command, 'a');
}

void PF_ColorPicker::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == kNumberTyped) {
        NumberTyped();
        return;
    }
    if (message && message->fWhat == kHexTyped) {
        HexTyped();
        return;
    }
    PF_Dialog::HandleMessage(message);
}

// With save false the colour goes out to the controls; with save true the number fields are read
// into the colour and the hex field follows.
void PF_ColorPicker::UpdateData(bool save)
{
    if (!save) {
        WriteChannelFields();
        WriteAlphaField();
        WriteHexField();
        FocusHexField();
        return;
    }
    const int channels = fWithAlpha ? 4 : 3;
    // Starts from the current colour, so alpha keeps its value when there is no field for it.
    uint8_t values[4] = {fColor.r, fColor.g, fColor.b, fColor.a};
    for (int i = 0; i < channels; ++i)
        values[i] = ClampByte(fFields[i]->IntValue());
    fColor = rgb_color {values[0], values[1], values[2], values[3]};
    fHsv = Hsv(fColor);
    WriteHexField();
}

// Replaces a number outside 0 to 255 with the nearer limit, so 300 becomes 255. If any was
// replaced, the corrected values are taken into the colour and drawn, and the result is false.
bool PF_ColorPicker::ValidateData()
{
    bool valid = true;
    const int channels = fWithAlpha ? 4 : 3;
    for (int i = 0; i < channels; ++i) {
        const int value = fFields[i]->IntValue();
        if (value < 0 || value > 255) {
            fFields[i]->SetValue(std::to_string(value < 0 ? 0 : 255).c_str(), true, true);
            valid = false;
        }
    }
    if (valid)
        return true;
    UpdateData(true);
    RedoAll();
    return false;
}

// On OK the final colour goes out in any case. On another end code the starting colour is sent
// only if changes were reported along the way, since otherwise the swatch heard of none.
void PF_ColorPicker::OnEndDialog(int endCode)
{
    if (endCode == kOK)
        SendLive(fColor);
    else if (fConstantMessages)
        SendLive(fStartColor);
}

// --- Mouse ---

void PF_ColorPicker::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Dialog::OnMouseDown(where, button, modifiers, details);
    if (Holds(fEyedropperRect, where)) {
        fEyedropping = true;
        fEyedropperView->SetCursor(PF_Cursor::eyedropperCursor);
        ApplyCursor(PF_Cursor::eyedropperCursor);
    }
    fSampleDragArmed = false;
    const PF_Rect s = fSampleRect;
    // The halves may overlap in the middle: with edges 47 apart the lower one starts at row 23 and
    // the upper one ends at row 24. The lower half is tested first, so the shared rows revert to
    // the starting colour.
    if (Holds(PF_Rect(s.left, s.top + (s.bottom - s.top) / 2, s.right, s.bottom), where))
        RevertToStart();
    else if (Holds(PF_Rect(s.left, s.top, s.right, s.bottom - (s.bottom - s.top) / 2), where))
        fSampleDragArmed = true;
    if (Holds(fShadeRect, where)) {
        fShadeDrag = true;
        ShadeFromPoint(where);
    }
    if (Holds(fHueRect, where)) {
        fHueDrag = true;
        HueFromPoint(where);
    }
    if (fWithAlpha && Holds(fAlphaRect, where)) {
        fAlphaDrag = true;
        AlphaFromPoint(where);
    }
}

void PF_ColorPicker::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_Dialog::OnMouseMove(where, modifiers, details);
    rgb_color screen {};
    // While the eyedropper is held, each move takes the colour under the pointer; if the screen
    // can't be read the colour stays as it is.
    if (fEyedropping && PF_Screen::ColorAtMouseLocation(&screen))
        ApplyScreenColor(screen);
    const PF_Rect s = fSampleRect;
    const PF_Rect upper(s.left, s.top, s.right, s.bottom - (s.bottom - s.top) / 2);
    int button = 0;
    if (details)
        details->Get("button", &button);
    // A press in the upper half becomes a drag only once the pointer leaves that half with button
    // 1 down and no other drag under way.
    if (fSampleDragArmed && !Holds(upper, where) && !PF_Wnd::fCurDragData && button == 1 && Window()) {
        // Disarmed before the drag begins, so later moves of the same press don't start a second
        // one.
        fSampleDragArmed = false;
        // The window expects its own coordinates, so the dialog's position is added;
        // ContainsLayerPoint takes it off again.
        Window()->HandleBeginDrag(this, PF_Point(where.x + Frame().left, where.y + Frame().top), modifiers, details);
    }
    if (fShadeDrag)
        ShadeFromPoint(where);
    if (fHueDrag)
        HueFromPoint(where);
    if (fAlphaDrag)
        AlphaFromPoint(where);
}

void PF_ColorPicker::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Dialog::OnMouseUp(where, button, modifiers, details);
    // The flags are cleared wherever the button is released, so a drag that ends outside its
    // slider stops as well.
    fShadeDrag = fHueDrag = fAlphaDrag = fSampleDragArmed = false;
    if (fEyedropping) {
        fEyedropping = false;
        fEyedropperView->SetCursor(nullptr);
        ApplyCursor(nullptr);
    }
}

void PF_ColorPicker::ApplyScreenColor(rgb_color screen)
{
    SetColorKeepingAlpha(screen);
    RedoHueAndShade();
    WriteChannelFields();
    WriteHexField();
    RefreshSample();
    SendLiveIfConstant();
}

// A picker without alpha edits opaque colours only, dropped ones too.
void PF_ColorPicker::ApplyDroppedColor(rgb_color dropped)
{
    if (!fWithAlpha)
        dropped.a = 255;
    fColor = dropped;
    fHsv = Hsv(dropped);
    RedoAll();
    WriteChannelFields();
    WriteAlphaField();
    WriteHexField();
    RefreshSample();
    SendLiveIfConstant();
}

// Restores the saved HSV instead of computing it from the colour, so a starting grey gets back the
// same hue it opened with.
void PF_ColorPicker::RevertToStart()
{
    fColor = fStartColor;
    fHsv = fStartHsv;
    RedoAll();
    WriteChannelFields();
    WriteAlphaField();
    WriteHexField();
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
}

// --- Dragging a colour out ---

bool PF_ColorPicker::ContainsLayerPoint(PF_Point windowPoint) const
{
    const PF_Point p(windowPoint.x - Frame().left, windowPoint.y - Frame().top);
    return p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
}

bool PF_ColorPicker::DragSourceBeginDrag(PF_Point where, unsigned, PF_DragData** outData)
{
    // One payload at a time: a new drag is refused until the last payload is discarded. A pointer
    // that is already outside the dialog starts no drag.
    if (fDragPayload || !outData || !ContainsLayerPoint(where))
        return false;
    auto payload = std::make_unique<PF_DragData>(PF_DragData::kNamedData, kColorDragType);
    int64_t size = 0;
    uint8_t* bytes = DragBytesForColor(fColor, &size);
    payload->AddData(bytes, size);
    // The edges are inclusive, hence the added 1. The drag image has the size of one half of the
    // sample, so 48 rows give a height of 24.
    const int width = fSampleRect.right - fSampleRect.left + 1;
    const int height = (fSampleRect.bottom - fSampleRect.top + 1) / 2;
    if (fDragImage.Initialize(std::max(width, 1), std::max(height, 1), 32) == PF_BaseImage::kOK) {
        PF_ImageOps::Clear(&fDragImage, fColor);
        // The payload only points at this member image, so the picker has to outlive the payload.
        // If the image can't be created, the drag goes on without one.
        payload->fDragImage = &fDragImage;
    }
    payload->fDragImageFrame = PF_Rect(where.x + 16, where.y, where.x + 16 + width - 1, where.y + height - 1);
    payload->fAllowedOperations = kPFDragOperationAll;
    payload->fOwner = this;
    // The unique_ptr holds the payload until it is complete; from here fDragPayload owns it and
    // the caller merely borrows it.
    fDragPayload = payload.release();
    *outData = fDragPayload;
    return true;
}

void PF_ColorPicker::DragSourceEndDrag(PF_Point, PF_DragData* data, int)
{
    // Compares the pointers so that the end of some other drag can't free this payload.
    if (data && data == fDragPayload)
        DiscardPayload();
}

void PF_ColorPicker::DiscardPayload()
{
    if (!fDragPayload)
        return;
    // Clears the window class's shared pointers before the delete, so they aren't left pointing at
    // freed memory. A payload that is no longer the current one leaves them alone.
    if (PF_Wnd::fCurDragData == fDragPayload) {  // the window still points at it
        PF_Wnd::fCurDragData = nullptr;
        PF_Wnd::fCurDragSource = nullptr;
    }
    delete fDragPayload;
    fDragPayload = nullptr;
}

// --- Dropping a colour in ---

void PF_ColorPicker::AttachedToWindow()
{
    PF_Dialog::AttachedToWindow();
    FocusHexField();
    if (Window())
        Window()->RegisterDropTarget(this, {PFDragItem {PFDragItem::kNamed, PF_String(kColorDragType)}});
}

void PF_ColorPicker::DetachedFromWindow()
{
    // Unregisters and discards before the base class detaches, while Window() can still be
    // reached.
    if (Window())
        Window()->UnregisterDropTarget(this);
    DiscardPayload();
    PF_Dialog::DetachedFromWindow();
}

// Refuses the picker's own colour, points outside the dialog and sources that don't offer a copy;
// after that, one item of the colour type is enough.
bool PF_ColorPicker::Acceptable(const PFDragItemInfo& item, PF_Point where) const
{
    if (item.fSource == this || !ContainsLayerPoint(where) || !(item.fOperations & kPFDragOperationCopy))
        return false;
    return std::any_of(item.fItems.begin(), item.fItems.end(), [](const PFDragItem& type) {
        return type.fKind == PFDragItem::kNamed && type.fText == kColorDragType;
    });
}

void PF_ColorPicker::SetDropHighlight(bool on)
{
    if (fDropHighlight == on)
        return;
    fDropHighlight = on;
    // The frame is drawn straight into the layer, so the whole background is painted again both to
    // show it and to remove it. The early return above keeps that from happening on every pointer
    // move.
    InitBackground();
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
}

int PF_ColorPicker::DropTargetDragOpForPoint(const PFDragItemInfo& item, PF_Point where, unsigned)
{
    const bool acceptable = Acceptable(item, where);
    // The highlight follows the answer, so it also goes out when the pointer moves to a point that
    // isn't acceptable.
    SetDropHighlight(acceptable);
    return acceptable ? kPFDragOperationCopy : 0;
}

bool PF_ColorPicker::DropTargetValidateDrop(const PFDragItemInfo& item, PF_Point where, unsigned)
{
    const bool acceptable = Acceptable(item, where);
    SetDropHighlight(acceptable);
    return acceptable;
}

bool PF_ColorPicker::DropTargetDoDrop(const PFDragItemInfo& item, PF_Point where, unsigned)
{
    // Comes first so that the frame disappears even when the drop is refused or its data can't be
    // read.
    SetDropHighlight(false);
    if (!Acceptable(item, where))
        return false;
    PFClipboardDataTypeInfo type;
    type.fType = PF_DragData::kNamedData;
    type.fTypeName = kColorDragType;
    // The unique_ptr frees the fetched data on every way out, including the one where the bytes
    // are too short to be a colour.
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(1, type, nullptr));
    rgb_color dropped {};
    if (!data || !ColorFromDragBytes(*data, &dropped))
        return false;
    ApplyDroppedColor(dropped);
    return true;
}
