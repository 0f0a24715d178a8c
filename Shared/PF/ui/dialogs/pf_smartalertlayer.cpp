/*
 * Builds the contents of an alert and turns keys into button presses. A picture alert leaves its
 * placing to a layout column; a text alert measures titles and texts first, derives the layer's
 * width from them, then stacks the views downward with a running y. The order matters, as wrapping
 * needs the text width and the right-aligned buttons need the layer width. Shortcut letters are
 * worked out during construction and looked up when a key arrives, and each key that chooses a
 * button goes through Press.
 */
#include "pf_smartalertlayer.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_beep.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorops.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_smartalert.h"
#include "pf_staticpicture.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 17;
constexpr int kMinLayerWidth = 400;

// The distance between frame edges; the button code below treats it as one less than the width
// passed to SetShapeForced.
int W(const PF_View* view) { return view->Frame().right - view->Frame().left; }
int H(const PF_View* view) { return view->Frame().bottom - view->Frame().top; }

int WidestLine(const PF_Font* font, const PF_String& text)
{
    return font ? font->StringWidthWithNewlines(text.Buffer(), false) : 0;
}

} // namespace

int SmartAlertLayer::CountLines(const char* text, const PF_Font* font, int width)
{
    if (!text || !*text)
        return 1;
    int lines = 0;
    const char* piece = text;
    while (*piece) {
        const char* end = std::strchr(piece, '\n');
        const std::string line(piece, end ? static_cast<size_t>(end - piece) : std::strlen(piece));
        const int w = font ? font->StringWidth(line.c_str(), false) : 0;
        // Rounds up: a 650-pixel line in a width of 300 counts as 3. An empty line counts as 1, as
        // does any line when there is no font or no positive width.
        lines += (w == 0 || w <= width || width <= 0) ? 1 : (w + width - 1) / width;
        if (!end)
            break;
        // A newline at the very end adds no line, because the loop stops at the terminator: "a\n"
        // counts 1 and "a\n\nb" counts 3.
        piece = end + 1;
    }
    return lines;
}

const char* SmartAlertLayer::IconName(int kind)
{
    switch (kind) {
    case PF_ALERT_INFO:
        return "pf_widgets/information";
    case PF_ALERT_WARNING:
        return "pf_widgets/exclamation";
    case PF_ALERT_QUESTION:
        return "pf_widgets/question";
    default:
        return nullptr;
    }
}

SmartAlertLayer::SmartAlertLayer(PF_SmartAlert& alert, const PF_image* picture) : PF_Layer(15), fAlert(alert)
{
    // No key matches -1, so a picture alert has no shortcut letters.
    for (int& letter : fLetters)
        letter = -1;
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    fPicture = new PF_StaticPicture(picture, "", FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    column->AddChildWithOptions(fPicture, ALIGN_CENTER, 0);
    const char* ok = PF_AlertString("/Strings/OK=OK");
    const int textWidth = PF_App::gBoldFont ? PF_App::gBoldFont->StringWidth(ok, false) : 0;
    fButtons[0] = new PF_Button(ok, kFirstButtonMessage, std::max(48, textWidth + 32), true, 3);
    column->AddChildWithOptions(fButtons[0], ALIGN_CENTER, 0);
    AddChild(column);
}

SmartAlertLayer::SmartAlertLayer(PF_SmartAlert& alert, int screenWidth, int screenHeight)
    : PF_Layer(15), fAlert(alert)
{
    // A missing icon leaves the alert without one: it must not raise an alert of its own.
    const char* icon = IconName(alert.fAlertType);
    if (icon && PF_App::gApp && PF_App::gApp->LoadResourceImage(icon, true, &fIcon, nullptr))
        fPicture = new PF_StaticPicture(&fIcon, nullptr, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    PF_Font* bold = PF_App::gBoldFont;
    PF_Font* large = PF_App::gBoldLargeFont ? PF_App::gBoldLargeFont : bold;
    PF_Font* regular = PF_App::gRegularFont;
    if (alert.fHasTextField) {
        // Without a positive width the field gets 256 for now and is stretched once the layer's
        // width is known.
        const int width = alert.fTextFieldWidth > 0 ? alert.fTextFieldWidth : 256;
        const unsigned int type = alert.fMultiLine ? PF_TextControl::FIELD_MULTILINE : PF_TextControl::FIELD_TEXT;
        fTextField = new PF_TextControl(width, alert.fEnteredText.Buffer(), 0, type, 3);
        if (alert.fMultiLine)
            fTextField->SetShapeForced(width, 128);
    }
    if (!alert.fCheckBoxTitle.IsEmpty()) {
        fCheckBox = new PF_CheckBox(alert.fCheckBoxTitle.Buffer(), kCheckBoxMessage, 3);
        fCheckBox->SetValue(alert.fCheckBoxValue, true, true);
        // A label of any length leaves the alert on its screen, cut at the right.
        const int widest = std::max(16, screenWidth - 2 * kMargin - 1);
        if (W(fCheckBox) > widest)
            fCheckBox->SetShapeForced(widest, fCheckBox->Height());
    }
    const PF_String* titles[4] = {&alert.fButton1, &alert.fButton2, &alert.fButton3, &alert.fButton4};
    int bw = 16, buttons = 0;
    for (const PF_String* title : titles) {
        // All buttons share the width of the widest title, with 16 pixels as the least.
        bw = std::max(bw, bold ? bold->StringWidth(title->Buffer(), false) : 0);
        // Button 1 counts even when its title is empty, which keeps the division below from
        // dividing by zero.
        buttons += title == titles[0] || !title->IsEmpty() ? 1 : 0;
    }
    // So do titles of any length: the row of buttons is cut to the screen's width.
    const int widestTitle = std::max(16, (screenWidth - 24) / buttons - 40);
    // On a 1024-pixel screen four buttons leave (1024 - 24) / 4 - 40 = 210 pixels for a title. One
    // longer title narrows the whole row, since the width is shared.
    const bool cut = bw > widestTitle;
    bw = std::min(bw, widestTitle);
    int rowWidth = bw + 48;
    for (int i = 0; i < 4; ++i) {
        // A skipped button leaves its slot null and the others keep their numbers, so the message
        // sent still names the title's own slot.
        if (i > 0 && titles[i]->IsEmpty())
            continue;
        fButtons[i] = new PF_Button(titles[i]->Buffer(), kFirstButtonMessage + i, bw + 32, alert.fDefaultIndex == i, 3);
        if (cut && W(fButtons[i]) > bw + 32)
            fButtons[i]->SetShapeForced(bw + 33, fButtons[i]->Height());
        if (i > 0)
            rowWidth += bw + 40;
    }
    PF_SmartAlert::ShortcutLetters(titles, fLetters);

    // maxW limits how wide the text may grow, while minW is what the button row, field and check
    // box need at least.
    int maxW = PF_SmartAlert::MaxWidth(screenWidth, rowWidth);
    int minW = rowWidth + 16;
    if (fTextField && alert.fTextFieldWidth > 0) {
        maxW = std::max(maxW, W(fTextField) + 17);
        if (W(fTextField) + 1 > rowWidth)
            minW = W(fTextField) + 17;
    }
    if (fCheckBox) {
        maxW = std::max(maxW, W(fCheckBox) + 17);
        minW = std::max(minW, W(fCheckBox) + 17);
    }
    // The text's left edge plus a 16-pixel right margin, matching x0 below: W + 33 + 16 with an
    // icon, 16 + 16 without.
    const int iconSpace = fPicture ? W(fPicture) + 49 : 32;
    int textW = std::max(WidestLine(large, alert.fMessageText), WidestLine(regular, alert.fExplanation));
    if (textW + iconSpace > maxW)
        textW = maxW - iconSpace;
    auto textView = [&](const PF_String& text, PF_Font* font) {
        int lines = CountLines(text.Buffer(), font, textW);
        // CountLines divides pixel widths and knows nothing of word breaks, which can need more
        // room, so one spare line is added.
        lines += lines != 0 ? 1 : 0;
        auto* view = new PF_DynamicText(text.Buffer(), textW + 1, TEXT_LEFT, 3, true, font);
        if (lines >= 2 && font) {
            const int lineHeight = std::max(1, font->LineToLineHeight());
            // A text view gets at most a third of the screen's height but no fewer than two lines:
            // 768 pixels at 16 a line allow 16 lines.
            lines = std::min(lines, std::max(2, screenHeight / 3 / lineHeight));
            view->SetShapeForced(textW + 1, lines * lineHeight);
        }
        return view;
    };
    fMessage = textView(alert.fMessageText, large);
    if (!alert.fExplanation.IsEmpty())
        fExplanation = textView(alert.fExplanation, regular);

    int x0 = kMargin, y0 = kMargin;
    if (fPicture) {
        fPicture->MoveTo(kMargin, kMargin);
        AddChild(fPicture);
        x0 = W(fPicture) + 33;
        y0 = 24;
    }
    // With x0 at 65 and a 300-pixel text the sum is 381, so the 400-pixel minimum decides unless
    // minW is larger.
    const int layerW = std::max({kMinLayerWidth, minW, textW + x0 + 16});
    int y = y0;
    fMessage->MoveTo(x0, y);
    y += H(fMessage) + kGap;
    if (fExplanation) {
        fExplanation->MoveTo(x0, y);
        y += H(fExplanation) + kGap;
    }
    // Beside a short text a tall icon decides where the next row starts, so that nothing below
    // overlaps it.
    if (fPicture)
        y = std::max(y, H(fPicture) + 25);
    if (fTextField) {
        if (alert.fTextFieldWidth <= 0)
            fTextField->SetShapeForced(layerW - x0 - 16, fTextField->Height());
        fTextField->MoveTo(x0, y);
        y += H(fTextField) + kGap;
    }
    if (fCheckBox) {
        fCheckBox->MoveTo(kMargin, y);
        y += H(fCheckBox) + kGap;
    }
    // The row is placed from the right edge leftward. leftEdge moves only for a button that
    // exists, so a missing one leaves no hole.
    fButtons[0]->MoveTo(layerW - W(fButtons[0]) - 17, y);
    int leftEdge = fButtons[0]->Frame().left;
    for (int i = 1; i < 3; ++i) {
        if (!fButtons[i])
            continue;
        fButtons[i]->MoveTo(leftEdge - W(fButtons[i]) - 9, y);
        leftEdge = fButtons[i]->Frame().left;
    }
    // Button 4 stands apart at the left margin, outside the right-aligned group.
    if (fButtons[3])
        fButtons[3]->MoveTo(kMargin, y);
    for (PF_View* view : std::initializer_list<PF_View*>{fMessage, fExplanation, fTextField, fCheckBox, fButtons[0],
                                                         fButtons[1], fButtons[2], fButtons[3]}) {
        // Parts this alert does not have are null here.
        if (view)
            AddChild(view);
    }
    SetShape(layerW, y + H(fButtons[0]) + kGap);
    if (alert.fBeep)
        PF_Beep();
}

SmartAlertLayer::~SmartAlertLayer() = default;

void SmartAlertLayer::AttachedToWindow()
{
    // The base class attaches first, so that the focus is set on a layer already in its window.
    PF_Layer::AttachedToWindow();
    if (fTextField && fTextField->AcceptsFocus())
        SetFocus(fTextField);
}

void SmartAlertLayer::InitBackground()
{
    if (PF_Graphics* graphics = LayerGraphics())
        graphics->RoundedGradientFill(PF_Rect(0, 0, Width() - 1, Height() - 1), 0, true, PF_ColorOps::BoxGradient1,
                                      PF_ColorOps::BoxGradient2);
    PF_Layer::InitBackground();
}

void SmartAlertLayer::Press(int index)
{
    // The key takes the route of a mouse press, so the button sends its message as if clicked. An
    // index without a button does nothing.
    if (PF_Button* button = Button(index))
        button->SimulateMouseDownInButton(false);
}

void SmartAlertLayer::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    PF_Layer::OnKeyDown(key, modifiers, plainKey);
    if (key == PF_Key::Escape) {
        Press(fAlert.fCancelIndex);
        return;
    }
    if (key == PF_Key::Return) {
        // This test comes before the look at Option, so a negative default turns off Option-Return
        // along with Return.
        if (fAlert.fDefaultIndex < 0)
            return;
        const bool alternative = (modifiers & PF_Modifier::Option) && fAlert.fAltIndex >= 0;
        Press(alternative ? fAlert.fAltIndex : fAlert.fDefaultIndex);
        return;
    }
    const int index = ButtonForLetter(key);
    if (index >= 0)
        Press(index);
}

int SmartAlertLayer::ButtonForLetter(int key) const
{
    if (fTextField || key <= 0)
        return -1;  // letters go to the field
    const int letter = PF_SmartAlert::LowerCaseLetter(key);
    for (int i = 0; i < 4; ++i) {
        // The test for a positive letter rules out both 0 and -1. A button titled "Save" holds a
        // small s, which S and s both match; the lowest index wins.
        if (fLetters[i] > 0 && fLetters[i] == letter)
            return i;
    }
    return -1;
}
