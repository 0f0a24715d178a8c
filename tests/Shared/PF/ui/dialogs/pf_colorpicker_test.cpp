// The colour picker: its rows with and without alpha, the sliders' ends, the
// shade area's limits, typed numbers and hexadecimal text, the sample's
// halves, the messages of OK and Cancel, dragging a colour out and dropping
// one in, and its hue, saturation and value against Python's colorsys.
#include "pf_colorpicker.h"

#include "pf_app_qt.h"
#include "pf_button.h"
#include "pf_colorswatch.h"
#include "pf_staticpicture.h"
#include "pf_cursor.h"
#include "pf_controls_fixture.h"
#include "pf_dragdata.h"
#include "pf_dragiteminfo.h"
#include "pf_textcontrol.h"

#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSwatchId = 4711;

// Stands in for the swatch: keeps every colour the picker sends it.
class SwatchLog : public PF_Handler {
public:
    void SendMessage(PF_Message* message) override
    {
        // Other messages are passed over, so the list holds nothing but colours sent under the
        // swatch's id.
        if (message->fWhat == kSwatchId)
            fColors.push_back(message->GetColor("color"));
    }
    std::vector<rgb_color> fColors;
};

// Colours are compared as text in the order red, green, blue, alpha, so a failed check prints
// readable numbers.
std::string Text(rgb_color c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

QByteArray ColorBytes(rgb_color c)
{
    // Multiplying by 257 spreads 8 bits over the full 16: 0 stays 0, 1 becomes 257 and 255 becomes
    // 65535. Four such channels in the machine's byte order make 8 bytes.
    const uint16_t channels[4] = {uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257), uint16_t(c.a * 257)};
    return QByteArray(reinterpret_cast<const char*>(channels), sizeof channels);
}

// A drag with one named item of the colour type. The source is null for a drag from elsewhere, or
// the picker itself to test dropping onto its own origin.
PFDragItemInfo ColorDrag(PF_Handler* source, int operations = kPFDragOperationAll)
{
    PFDragItemInfo info;
    info.fSource = source;
    info.fOperations = operations;
    info.fItems.push_back(PFDragItem {PFDragItem::kNamed, PF_String(PF_ColorPicker::kColorDragType)});
    return info;
}

class PF_ColorPickerTest : public PF_QtApplicationTest {
protected:
    // The picker a swatch opened: its hexadecimal field has the focus.
    static PF_ColorPicker* ShownPicker()
    {
        // A picker run modally is not in fWindow, so it is found through the focused field's
        // layer. The result is null when nothing has the focus or the layer is no picker.
        return gFocusedTextControl ? dynamic_cast<PF_ColorPicker*>(gFocusedTextControl->Layer()) : nullptr;
    }
    // A point of the colour `area` of a swatch placed at (10, 10) of its layer.
    static PF_Point InsideTheColour(const PF_Rect& area) { return PF_Point(10 + area.left + 3, 10 + area.top + 3); }
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
    }
    void TearDown() override
    {
        // The drop test lends the pasteboard an object on its own stack, which is gone by now, so
        // the pointer is cleared here.
        PFi_SetDragPasteboard(nullptr);
        // The window goes first and takes its picker with it, while the fonts are still pinned.
        // The base class is torn down last, in the reverse order of SetUp.
        fWindow.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }

    // A picker in a headless window, drawn; the window deletes it.
    PF_ColorPicker* Open(rgb_color color, bool withAlpha, bool constant = false)
    {
        // A new window replaces the one before and so deletes its picker. A pointer from an
        // earlier Open must not be used after this.
        fWindow = std::make_unique<PF_Wnd>();
        auto* picker = new PF_ColorPicker(nullptr, color, withAlpha, &fSwatch, kSwatchId);
        picker->SetConstantMessages(constant);
        picker->UpdateData(false);  // as a modal run does before it shows the window
        fWindow->AddLayer(picker);
        picker->InitBackground();
        return picker;
    }
    void Press(PF_Point where) { fWindow->OnMouseDown(where, 1, 0, nullptr); }
    // A move counts as a drag because its details say that button 1 is down.
    void Drag(PF_Point where)
    {
        PF_Message details;
        details.Set("button", 1);
        fWindow->OnMouseMove(where, 0, &details);
    }
    void Release(PF_Point where) { fWindow->OnMouseUp(where, 1, 0, nullptr); }
    void Type(PF_TextControl* field, const char* keys)
    {
        const PF_Rect f = field->LayerFrame();
        const PF_Point centre((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        // The field's own window is used instead of fWindow, because modal pickers are typed into
        // as well and those run in a window of their own.
        PF_Wnd* window = field->Layer()->Window();
        window->OnMouseDown(centre, 1, 0, nullptr);
        window->OnMouseUp(centre, 1, 0, nullptr);
        // A failed ASSERT here leaves just this helper, so the calling test goes on with its
        // remaining checks.
        ASSERT_TRUE(field->HasFocus());
        field->OnKeyDown('a', 2, 'a');  // select all, as a person would
        // The keys go to the layer, which passes them to the focused field. The first one replaces
        // the selected text, and each one can change the colour, so one call may send several
        // messages.
        for (const char* k = keys; *k; ++k)
            field->Layer()->OnKeyDown(*k, 0, *k);
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    // As the last member it is destroyed first, so the pickers that point to it must already be
    // gone. TearDown sees to that by resetting the window.
    SwatchLog fSwatch;
};

}  // namespace

TEST_F(PF_ColorPickerTest, WithoutAlphaThreeRowsAndAnOpaqueColour)
{
    PF_ColorPicker* picker = Open(rgb_color {10, 20, 30, 40}, false);
    // The alpha of 40 is dropped because this picker has no alpha row. Both the current and the
    // start colour are made opaque.
    EXPECT_EQ(Text(picker->CurrentColor()), "10 20 30 255");
    EXPECT_EQ(Text(picker->StartColor()), "10 20 30 255");
    EXPECT_EQ(picker->NumberField(3), nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(picker->NumberField(i), nullptr);
    EXPECT_STREQ(picker->NumberField(0)->Value(), "10");
    // 10, 20 and 30 are 0A, 14 and 1E in hexadecimal. The six digits also explain the caret at 6
    // further down.
    EXPECT_STREQ(picker->HexField()->Value(), "0A141E");
    EXPECT_EQ(picker->HexField()->Anchor(), 0) << "the whole text selected";
    EXPECT_EQ(picker->HexField()->Caret(), 6);
    EXPECT_TRUE(picker->HexField()->HasFocus());
    const PF_Rect shade = picker->ShadeRect();
    // The edges of a rectangle are inclusive, hence the 1 added for the width. For the same reason
    // a left edge 15 beyond the right one leaves 14 free columns.
    EXPECT_EQ(shade.right - shade.left + 1, 250);
    EXPECT_EQ(picker->HueRect().left, shade.right + 15) << "14 apart";

    // This deletes the first picker along with its window, so from here on only withAlpha may be
    // used.
    PF_ColorPicker* withAlpha = Open(rgb_color {10, 20, 30, 40}, true);
    EXPECT_EQ(withAlpha->CurrentColor().a, 40);
    ASSERT_NE(withAlpha->NumberField(3), nullptr);
    EXPECT_STREQ(withAlpha->NumberField(3)->Value(), "40");
    // The step between the first two rows is the measure: the alpha field, index 3, must lie three
    // such steps below the first.
    const int row = withAlpha->NumberField(1)->LayerFrame().top - withAlpha->NumberField(0)->LayerFrame().top;
    EXPECT_EQ(withAlpha->NumberField(3)->LayerFrame().top - withAlpha->NumberField(0)->LayerFrame().top, 3 * row);
}

TEST_F(PF_ColorPickerTest, TheSlidersRunFromTheirMaximumAtTheTopToZero)
{
    PF_ColorPicker* picker = Open(rgb_color {200, 50, 50, 128}, true);
    // The four cases share one picker and build on each other: hue bottom leaves the hue at 0,
    // which both alpha cases then expect. The alpha stays at its initial 128 until its own slider
    // is pressed.
    const struct {
        const char* what;
        PF_Rect area;
        bool top;
        int hue, alpha;
    } cases[] = {
        {"hue top", picker->HueRect(), true, 254, 128},
        {"hue bottom", picker->HueRect(), false, 0, 128},
        {"alpha top", picker->AlphaRect(), true, 0, 255},
        {"alpha bottom", picker->AlphaRect(), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The press lands exactly on the first or last row of the slider, so it tests the end
        // values and not just values near them.
        const PF_Point at((c.area.left + c.area.right) / 2, c.top ? c.area.top : c.area.bottom);
        Press(at);
        Release(at);
        EXPECT_EQ(picker->CurrentHsv().h, c.hue);
        EXPECT_EQ(picker->CurrentColor().a, c.alpha);
    }
}

TEST_F(PF_ColorPickerTest, DraggingBeyondTheShadeAreaKeepsTheLimitsAndSendsOnlyChanges)
{
    PF_ColorPicker* picker = Open(rgb_color {0, 0, 255, 255}, false, true);
    const PF_Rect r = picker->ShadeRect();
    // The point inside the area lowers saturation and value from the full blue it started with, so
    // the press itself sends one message.
    Press(PF_Point(r.left + 10, r.top + 10));
    const size_t afterPress = fSwatch.fColors.size();
    EXPECT_EQ(afterPress, 1u);
    // Saturation grows to the right and value grows upwards, so going past the top right corner
    // holds both at 255.
    Drag(PF_Point(r.right + 40, r.top - 40));
    EXPECT_EQ(picker->CurrentHsv().s, 255);
    EXPECT_EQ(picker->CurrentHsv().v, 255);
    Drag(PF_Point(r.right + 90, r.top - 70));
    // One pixel outside is limited to the same 255 and 255 as the far point before it, so neither
    // of these two moves sends anything.
    Drag(PF_Point(r.right + 1, r.top - 1));
    EXPECT_EQ(fSwatch.fColors.size(), afterPress + 1) << "no message while the values stay";
    Drag(PF_Point(r.left - 30, r.bottom + 30));
    EXPECT_EQ(picker->CurrentHsv().s, 0);
    EXPECT_EQ(picker->CurrentHsv().v, 0);
    EXPECT_EQ(Text(picker->CurrentColor()), "0 0 0 255");
    EXPECT_STREQ(picker->HexField()->Value(), "000000");
    // The release is far from the shade area and still has to end the drag. The move after it
    // would otherwise raise the value above 0.
    Release(PF_Point(0, 0));
    Drag(PF_Point(r.left + 100, r.top + 100));
    EXPECT_EQ(picker->CurrentHsv().v, 0) << "the drag ended with the release";
}

TEST_F(PF_ColorPickerTest, TypedNumbersAreLimitedAtOnceAndTheColourFollows)
{
    PF_ColorPicker* picker = Open(rgb_color {1, 2, 3, 255}, true, true);
    // The limit works while typing: 3 and 30 fit, and the last 0 makes 300, which is rewritten as
    // 255 in the field.
    Type(picker->NumberField(0), "300");
    EXPECT_STREQ(picker->NumberField(0)->Value(), "255");
    EXPECT_EQ(Text(picker->CurrentColor()), "255 2 3 255");
    EXPECT_STREQ(picker->HexField()->Value(), "FF0203");
    ASSERT_FALSE(fSwatch.fColors.empty());
    EXPECT_EQ(Text(fSwatch.fColors.back()), "255 2 3 255");

    const struct {
        const char* typed;
        const char* shown;
        // Text is rewritten only when its number is out of range: -5 becomes 0 and 1000000000
        // becomes 255. Empty text and abc count as 0 but stay as typed, so a person can clear the
        // field and go on.
        int value;
    } cases[] = {{"-5", "0", 0}, {"", "", 0}, {"abc", "abc", 0}, {"77", "77", 77}, {"1000000000", "255", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The text is set directly and the typed message is handed over by the test, so each case
        // is read as a whole and not key by key.
        picker->NumberField(1)->SetValue(c.typed, false, false);
        PF_Message typed(PF_ColorPicker::kNumberTyped);
        picker->HandleMessage(&typed);
        EXPECT_STREQ(picker->NumberField(1)->Value(), c.shown);
        EXPECT_EQ(picker->CurrentColor().g, c.value);
    }
    // No typed message follows this time, so 400 is still in the field when the data is validated.
    // The first call corrects it and reports false, and the second finds nothing wrong.
    picker->NumberField(3)->SetValue("400", false, false);
    EXPECT_FALSE(picker->ValidateData());
    EXPECT_STREQ(picker->NumberField(3)->Value(), "255");
    EXPECT_TRUE(picker->ValidateData());
}

TEST_F(PF_ColorPickerTest, HexadecimalTextIsReadFromTheRightInPairs)
{
    const struct {
        const char* text;
        // The last pair is blue, the one before it green and the next red, and missing pairs count
        // as 0. ABCDE therefore splits into A, BC and DE, or 10, 188 and 222, and of twelve digits
        // just the last six, 7890ab, are used.
        const char* color;
    } cases[] = {
        {"3F", "0 0 63 9"},
        {"FF8000", "255 128 0 9"},
        {"1234567890ab", "120 144 171 9"},
        {"", "0 0 0 9"},
        {"F", "0 0 15 9"},
        {"ABCDE", "10 188 222 9"},
    };
    // Alpha comes from the second argument, so the 9 survives in each result, while its 1, 2 and 3
    // are replaced even by empty text.
    for (const auto& c : cases)
        EXPECT_EQ(Text(PF_ColorPicker::ColorFromHex(c.text, rgb_color {1, 2, 3, 9})), c.color) << c.text;
    EXPECT_EQ(PF_ColorPicker::HexText(rgb_color {10, 27, 255, 0}), "0A1BFF");

    PF_ColorPicker* picker = Open(rgb_color {1, 2, 3, 77}, true);
    Type(picker->HexField(), "3f");
    EXPECT_EQ(Text(picker->CurrentColor()), "0 0 63 77") << "alpha kept";
    EXPECT_STREQ(picker->NumberField(2)->Value(), "63");
    // A character that is no hexadecimal digit ends its pair: 1g gives 1 for blue and x gives 0
    // for red, with 7f as 127 between them.
    Type(picker->HexField(), "x7f1g");
    EXPECT_STREQ(picker->HexField()->Value(), "x7f1g") << "the text stays as typed";
    EXPECT_EQ(Text(picker->CurrentColor()), "0 127 1 77") << "pairs from the right: \"1g\", \"7f\", \"x\"";
}

TEST_F(PF_ColorPickerTest, TheSamplesLowerHalfRestoresTheStartWithoutAMessage)
{
    PF_ColorPicker* picker = Open(rgb_color {40, 80, 120, 255}, false, true);
    const PF_Rect hue = picker->HueRect();
    // The hue slider is pressed to move the colour away from the start. Without the check below,
    // the restoring could pass by doing nothing.
    Press(PF_Point(hue.left + 5, hue.top + 20));
    Release(PF_Point(hue.left + 5, hue.top + 20));
    ASSERT_NE(Text(picker->CurrentColor()), "40 80 120 255");
    // The count is kept because the picker sends live messages, and the press on the sample must
    // not add one.
    const size_t sent = fSwatch.fColors.size();
    const PF_Rect s = picker->SampleRect();
    // The bottom row still belongs to the sample, so this also covers the edge of its lower half.
    Press(PF_Point(s.left + 3, s.bottom));
    Release(PF_Point(s.left + 3, s.bottom));
    EXPECT_EQ(Text(picker->CurrentColor()), "40 80 120 255");
    EXPECT_STREQ(picker->NumberField(0)->Value(), "40");
    EXPECT_EQ(fSwatch.fColors.size(), sent);
    // The sample shows the colours over the checkerboard: both opaque here.
    const PF_TestPixel upper = ImagePixel(picker->Image(), s.left + 2, s.top + 2);
    const PF_TestPixel lower = ImagePixel(picker->Image(), s.left + 2, s.bottom - 2);
    // A test pixel lists alpha first and then red, green and blue. Both halves match because the
    // current colour is the start colour again.
    EXPECT_EQ(upper, (PF_TestPixel {255, 40, 80, 120}));
    EXPECT_EQ(lower, (PF_TestPixel {255, 40, 80, 120}));
}

TEST_F(PF_ColorPickerTest, TheImagesShowHueAndShade)
{
    PF_ColorPicker* picker = Open(rgb_color {0, 255, 0, 255}, false);
    const PF_Rect hue = picker->HueRect();
    const PF_Rect shade = picker->ShadeRect();
    // The top row of the hue strip stands for hue 255 at full saturation and value, and the bottom
    // row for hue 0, which is pure red.
    const rgb_color top = PF_ColorOps::Hsv2Rgb(hsv_color {255, 255, 255, 255});
    EXPECT_EQ(ImagePixel(picker->Image(), hue.left + 10, hue.top), Opaque(top));
    EXPECT_EQ(ImagePixel(picker->Image(), hue.left + 10, hue.bottom), (PF_TestPixel {255, 255, 0, 0}));
    // The left column has no saturation, so its ends are black and white whatever the hue. The
    // green start colour does not show there.
    EXPECT_EQ(ImagePixel(picker->Image(), shade.left, shade.bottom), (PF_TestPixel {255, 0, 0, 0}));
    EXPECT_EQ(ImagePixel(picker->Image(), shade.left, shade.top), (PF_TestPixel {255, 255, 255, 255}))
        << "value 255 and no saturation: white";
}

TEST_F(PF_ColorPickerTest, OkAndCancelReportToTheSwatch)
{
    const struct {
        const char* what;
        int end;
        bool constant;
        // With live messages, 3F sends two colours, one for each key, and Cancel then sends the
        // start colour to undo them. That colour arrives with alpha 255 because the picker was
        // opened without alpha, so its 100 was dropped.
        std::vector<std::string> sent;
    } cases[] = {
        {"ok", PF_Dialog::kOK, false, {"0 0 63 255"}},
        {"cancel", PF_Dialog::kCancel, false, {}},
        {"cancel, constant", PF_Dialog::kCancel, true, {"0 0 3 255", "0 0 63 255", "9 8 7 255"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fSwatch.fColors.clear();
        auto* picker = new PF_ColorPicker(nullptr, rgb_color {9, 8, 7, 100}, false, &fSwatch, kSwatchId);
        picker->SetConstantMessages(c.constant);
        const int end = c.end;
        // The answer is set up before DoModal because that call does not return until the dialog
        // has ended. The callback types and closes the dialog while it is running.
        Answer(PF_ModalAnswer::Callback("dialog", [this, picker, end](PF_ModalRun&) {
            Type(picker->HexField(), "3F");
            PF_Message message(end);
            // The default button carries both endings, as the message holds the code of OK or
            // Cancel. This saves looking for the Cancel button.
            picker->fDefaultButton->SendMessage(&message);
        }));
        EXPECT_EQ(picker->DoModal(), c.end);
        ProcessEvents();
        std::vector<std::string> sent;
        for (rgb_color color : fSwatch.fColors)
            sent.push_back(Text(color));
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(PF_ColorPickerTest, AColourDraggedOutCarriesItsExactBytes)
{
    PF_ColorPicker* picker = Open(rgb_color {1, 128, 255, 77}, true);
    PF_DragData* payload = nullptr;
    ASSERT_TRUE(picker->DragSourceBeginDrag(PF_Point(30, 40), 0, &payload));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->fType, PF_DragData::kNamedData);
    EXPECT_STREQ(payload->fTypeName.Buffer(), "application/x-color");
    // Four channels of two bytes each make the 8, and ColorBytes builds the same layout for the
    // comparison.
    ASSERT_EQ(payload->fFirst.fSize, 8);
    EXPECT_EQ(QByteArray(static_cast<const char*>(payload->fFirst.fData), 8), ColorBytes(rgb_color {1, 128, 255, 77}));
    // The pointer is at 30, 40, so 30 plus 16 gives 46, while the top stays level with the pointer
    // at 40.
    EXPECT_EQ(payload->fDragImageFrame.left, 46) << "the image starts 16 pixels right of the pointer";
    EXPECT_EQ(payload->fDragImageFrame.top, 40);
    ASSERT_NE(payload->fDragImage, nullptr);
    // The sample has an upper and a lower half, and the drag image is as high as one of them.
    EXPECT_EQ(payload->fDragImage->fHeight, (picker->SampleRect().bottom - picker->SampleRect().top + 1) / 2);
    PF_DragData* second = nullptr;
    EXPECT_FALSE(picker->DragSourceBeginDrag(PF_Point(30, 40), 0, &second)) << "one drag at a time";
    // Ending the first drag is what allows another to begin. The refusal that follows is then due
    // to the negative x alone, as the same call with x 5 succeeds.
    picker->DragSourceEndDrag(PF_Point(0, 0), payload, 2);
    EXPECT_FALSE(picker->DragSourceBeginDrag(PF_Point(-5, 40), 0, &second)) << "outside the dialog";
    EXPECT_TRUE(picker->DragSourceBeginDrag(PF_Point(5, 40), 0, &second));
    picker->DragSourceEndDrag(PF_Point(0, 0), second, 0);
}

// A press on the sample's upper half arms a drag, which starts once the
// pointer leaves that half with the button held; the lower half only reverts.
TEST_F(PF_ColorPickerTest, PullingOutOfTheSamplesUpperHalfDragsTheColour)
{
    PF_ColorPicker* picker = Open(rgb_color {1, 128, 255, 77}, true);
    const PF_Rect s = picker->SampleRect();
    // The first two points lie in the two halves of the sample, and the third is 10 pixels above
    // it, where a drag may begin.
    const PF_Point upper(s.left + 5, s.top + 5), lower(s.left + 5, s.bottom - 5), above(s.left + 5, s.top - 10);
    // A move whose details say that no button is down, so the press before it must not turn into a
    // drag.
    PF_Message noButton;
    noButton.Set("button", 0);
    const struct {
        const char* what;
        PF_Point press;
        PF_Message* move;
        bool drags;
    } cases[] = {
        {"from the lower half", lower, nullptr, false},
        {"no button held", upper, &noButton, false},
        {"from the upper half", upper, nullptr, true},
    };
    // One picker serves all three cases, so the two without a drag must leave nothing armed
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Press(c.press);
        if (c.move)
            fWindow->OnMouseMove(PF_Point(s.left + 6, s.top + 6), 0, c.move);
        else
            Drag(PF_Point(s.left + 6, s.top + 6));
        EXPECT_EQ(PF_Wnd::fCurDragData, nullptr) << "still inside the upper half";
        if (c.move)
            fWindow->OnMouseMove(above, 0, c.move);
        else
            Drag(above);
        // This must be an ASSERT: the block below reads through the pointer and cannot run when a
        // drag was expected but is missing.
        ASSERT_EQ(PF_Wnd::fCurDragData != nullptr, c.drags);
        if (c.drags) {
            const PF_DragData& payload = *PF_Wnd::fCurDragData;
            EXPECT_STREQ(payload.fTypeName.Buffer(), PF_ColorPicker::kColorDragType);
            ASSERT_EQ(payload.fFirst.fSize, 8);
            EXPECT_EQ(QByteArray(static_cast<const char*>(payload.fFirst.fData), 8),
                      ColorBytes(rgb_color {1, 128, 255, 77}));
            // The drag is ended by hand, since no real drop follows in a headless window.
            fWindow->HandleEndDrag(above, 0);
        }
        Release(above);
    }
}

TEST_F(PF_ColorPickerTest, DroppedColoursAreTakenWhenAcceptable)
{
    QMimeData data;
    data.setData("application/x-color", ColorBytes(rgb_color {12, 34, 56, 78}));
    // The pasteboard keeps the address of a local object. TearDown clears it once the test is
    // over.
    PFi_SetDragPasteboard(&data);
    const struct {
        const char* what;
        bool withAlpha;
        bool fromItself;
        int operations;
        const char* type;
        bool taken;
        // A refused drop leaves 1 1 1 255. An accepted one takes the dragged alpha of 78 only when
        // the picker has an alpha row, and otherwise becomes opaque.
        const char* color;
    } cases[] = {
        {"with alpha", true, false, kPFDragOperationAll, PF_ColorPicker::kColorDragType, true, "12 34 56 78"},
        {"without alpha: opaque", false, false, kPFDragOperationAll, PF_ColorPicker::kColorDragType, true,
         "12 34 56 255"},
        {"from itself", true, true, kPFDragOperationAll, PF_ColorPicker::kColorDragType, false, "1 1 1 255"},
        {"move only", true, false, kPFDragOperationMove, PF_ColorPicker::kColorDragType, false, "1 1 1 255"},
        {"unknown type", true, false, kPFDragOperationAll, "text/x-other", false, "1 1 1 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh picker for each case, with live messages on, so an accepted drop shows up as
        // exactly one message.
        PF_ColorPicker* picker = Open(rgb_color {1, 1, 1, 255}, c.withAlpha, true);
        fSwatch.fColors.clear();
        PFDragItemInfo info = ColorDrag(c.fromItself ? picker : nullptr, c.operations);
        info.fItems[0].fText = c.type;
        // Asking about the point comes before the drop and also draws the highlight that the next
        // check reads from the edge. A move-only source is refused because the picker would take a
        // copy.
        EXPECT_EQ(fWindow->_DropTargetDragOpForPoint(info, PF_Point(20, 20), 0), c.taken ? kPFDragOperationCopy : 0);
        const PF_TestPixel edge = ImagePixel(picker->Image(), 1, 1);
        EXPECT_EQ(edge == Opaque(PF_ColorOps::HighlightColor), c.taken) << "the drop highlight";
        EXPECT_EQ(fWindow->_DropTargetDoDrop(info, PF_Point(20, 20), 0), c.taken);
        // Both outcomes must end without the highlight, including the case where the drop is
        // refused.
        EXPECT_NE(ImagePixel(picker->Image(), 1, 1), Opaque(PF_ColorOps::HighlightColor)) << "no highlight after";
        EXPECT_EQ(Text(picker->CurrentColor()), c.color);
        EXPECT_EQ(fSwatch.fColors.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_STREQ(picker->NumberField(0)->Value(), "12");
        }
    }
    // The type and the operations are acceptable here, so the refusal comes from the point, which
    // lies far to the right of the picker.
    PFDragItemInfo outside = ColorDrag(nullptr);
    Open(rgb_color {1, 1, 1, 255}, true);
    EXPECT_EQ(fWindow->_DropTargetDragOpForPoint(outside, PF_Point(5000, 20), 0), 0);
}

TEST_F(PF_ColorPickerTest, HueSaturationAndValueAgreeWithColorsys)
{
    const rgb_color colors[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255}, {12, 200, 99, 255},
                                {250, 250, 250, 255}, {90, 10, 200, 255}, {1, 2, 3, 255},   {255, 128, 0, 255},
                                {200, 0, 100, 255}, {0, 0, 0, 255}};
    std::string script = "import colorsys\nfor c in [";
    for (const rgb_color& c : colors)
        script += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "),";
    // The hue is scaled to 255 and then taken modulo 256. For 12, 200, 99 the script prints 105,
    // 240 and 200: the hue is 0.4105 and the saturation 188 of 200.
    script += "]:\n  h,s,v = colorsys.rgb_to_hsv(*[x/255 for x in c])\n"
              "  print(round(h*255)%256, round(s*255), round(v*255))\n";
    const std::string path = At("hsv.py");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script.c_str(), file);
    std::fclose(file);
    // The test needs python3 on the path. Without it the shell returns an error and the check on
    // pclose fails.
    FILE* pipe = popen(("python3 " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(output);
    // The script prints one line per colour in the order of the table, so both can be read side by
    // side.
    for (const rgb_color& c : colors) {
        int h = 0, s = 0, v = 0;
        ASSERT_TRUE(lines >> h >> s >> v);
        PF_ColorPicker* picker = Open(c, false);
        const hsv_color hsv = picker->CurrentHsv();
        SCOPED_TRACE(Text(c));
        // Hue and saturation may differ by 1 through rounding. The value is simply the largest
        // channel, so it has to match exactly.
        EXPECT_NEAR(hsv.h, h, 1);
        EXPECT_NEAR(hsv.s, s, 1);
        EXPECT_EQ(hsv.v, v);
    }
}

TEST_F(PF_ColorPickerTest, ASwatchOpensThePickerAndTakesTheChosenColour)
{
    PF_Wnd window;
    auto* layer = new PF_LoggingLayer(200, 100);
    auto* swatch = new PF_ColorSwatch(rgb_color {10, 20, 30, 255}, kSwatchId, false);
    layer->AddChild(swatch);
    swatch->MoveTo(10, 10);
    window.AddLayer(layer);
    swatch->InitBackground();
    // The answer must be waiting before the click, because the click on the swatch is what brings
    // up the modal picker.
    Answer(PF_ModalAnswer::Callback("dialog", [this](PF_ModalRun&) {
        PF_ColorPicker* picker = ShownPicker();
        ASSERT_NE(picker, nullptr) << "the hexadecimal field has the focus";
        EXPECT_EQ(Text(picker->CurrentColor()), "10 20 30 255");
        Type(picker->HexField(), "00ff00");
        PF_Message ok(PF_Dialog::kOK);
        picker->fDefaultButton->SendMessage(&ok);
    }));
    const PF_Rect area = swatch->ColorArea();
    window.OnMouseDown(InsideTheColour(area), 1, 0, nullptr);
    window.OnMouseUp(InsideTheColour(area), 1, 0, nullptr);
    ProcessEvents();
    EXPECT_EQ(Text(swatch->Value()), "0 255 0 255");
    // The swatch takes the colour and then reports under its own id, so that id is the last one
    // the layer has logged.
    EXPECT_EQ(layer->fCodes.back(), kSwatchId) << "the colour went on up from the swatch";
}

// A layer that deletes its swatch when the first colour comes up from it, as a
// panel that rebuilds its controls on every change does.
class SwatchDroppingLayer : public PF_LoggingLayer {
public:
    using PF_LoggingLayer::PF_LoggingLayer;
    void HandleMessage(PF_Message* message) override
    {
        // The message is logged before the swatch can go, so the log also holds the one that
        // caused the deletion.
        PF_LoggingLayer::HandleMessage(message);
        if (fDropOnColor && message->fWhat == kSwatchId && fSwatch)
            DropSwatch();
    }
    void DropSwatch()
    {
        PF_View* swatch = fSwatch;
        // The pointer is cleared before the swatch is removed, so a message arriving meanwhile
        // finds no swatch and cannot delete it twice.
        fSwatch = nullptr;
        RemoveChild(swatch);
        delete swatch;
    }
    PF_View* fSwatch = nullptr;
    // Off by default, which leaves the deletion to a direct call of DropSwatch.
    bool fDropOnColor = false;
};

// A floating panel stays usable while the picker is up, and a receiver may
// rebuild its controls on any change: the swatch can go before the picker ends.
TEST_F(PF_ColorPickerTest, ASwatchDeletedWhileItsPickerIsUpIsSentNothingMore)
{
    const struct {
        const char* what;
        bool byReceiver;
    } cases[] = {{"closed while up", false}, {"dropped by the receiver of a live colour", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PF_Wnd window;
        auto* layer = new SwatchDroppingLayer(200, 100);
        auto* swatch = new PF_ColorSwatch(rgb_color {10, 20, 30, 255}, kSwatchId, false);
        swatch->SetConstantMessages(true);
        // The two ids after the swatch's own are for the modal run. The second is the one counted
        // at the end of the test.
        swatch->SetModalMessages(kSwatchId + 1, kSwatchId + 2);
        layer->AddChild(swatch);
        layer->fSwatch = swatch;
        layer->fDropOnColor = c.byReceiver;
        swatch->MoveTo(10, 10);
        window.AddLayer(layer);
        swatch->InitBackground();
        Answer(PF_ModalAnswer::Callback("dialog", [this, layer](PF_ModalRun&) {
            PF_ColorPicker* picker = ShownPicker();
            ASSERT_NE(picker, nullptr);
            // When the receiver drops the swatch, it is already gone after the first key typed
            // here. In the other case it survives the typing and is dropped by the second
            // condition.
            if (layer->fSwatch)
                Type(picker->HexField(), "00ff00");
            if (layer->fSwatch)
                layer->DropSwatch();
            // The picker has to keep working without its swatch: it still takes text and closes
            // with OK.
            Type(picker->HexField(), "0000ff");
            PF_Message ok(PF_Dialog::kOK);
            picker->fDefaultButton->SendMessage(&ok);
        }));
        const PF_Rect area = swatch->ColorArea();
        window.OnMouseDown(InsideTheColour(area), 1, 0, nullptr);
        window.OnMouseUp(InsideTheColour(area), 1, 0, nullptr);
        ProcessEvents();
        EXPECT_EQ(layer->fSwatch, nullptr);
        EXPECT_EQ(std::count(layer->fCodes.begin(), layer->fCodes.end(), kSwatchId + 2), 0)
            << "the ended run was not reported through the deleted swatch";
    }
}

// Deletes the swatch it watches once the swatch's colour has changed, as a
// panel rebuilt by that change does.
struct SwatchDeleter {
    static void Notify(PF_Object*, const char*, void* context, PF_Message* change)
    {
        auto* self = static_cast<SwatchDeleter*>(context);
        // The observer asks for prior notices too, so it is called before and after each change.
        // It waits for the second call, when the colour has been set but not yet passed on.
        if (!change->GetBool(PFKeyValueChangeNotificationIsPriorKey) && self->fLayer->fSwatch)
            self->fLayer->DropSwatch();
    }
    SwatchDroppingLayer* fLayer;
};

TEST_F(PF_ColorPickerTest, ASwatchDeletedByAnObserverOfItsColourPassesNothingOn)
{
    PF_Wnd window;
    auto* layer = new SwatchDroppingLayer(200, 100);
    auto* swatch = new PF_ColorSwatch(rgb_color {10, 20, 30, 255}, kSwatchId, false);
    swatch->SetConstantMessages(true);
    layer->AddChild(swatch);
    layer->fSwatch = swatch;
    swatch->MoveTo(10, 10);
    window.AddLayer(layer);
    swatch->InitBackground();
    // The observer gets this object's address as its context, so it has to live as long as the
    // swatch may change.
    SwatchDeleter deleter {layer};
    swatch->AddKeyValueObserver(SwatchDeleter::Notify, PFKeyValueObservingOptionPrior, "WidgetValue", &deleter);
    Answer(PF_ModalAnswer::Callback("dialog", [this](PF_ModalRun&) {
        PF_ColorPicker* picker = ShownPicker();
        ASSERT_NE(picker, nullptr);
        Type(picker->HexField(), "00ff00");
        PF_Message ok(PF_Dialog::kOK);
        picker->fDefaultButton->SendMessage(&ok);
    }));
    const PF_Rect area = swatch->ColorArea();
    window.OnMouseDown(InsideTheColour(area), 1, 0, nullptr);
    window.OnMouseUp(InsideTheColour(area), 1, 0, nullptr);
    ProcessEvents();
    EXPECT_EQ(layer->fSwatch, nullptr);
    // The observer runs before the swatch reports upwards. Since it deletes the swatch at the
    // first change, not even that first colour may reach the layer.
    EXPECT_EQ(std::count(layer->fCodes.begin(), layer->fCodes.end(), kSwatchId), 0)
        << "the deleted swatch passed its colour on";
}

// The picker's eyedropper is the swatch's picture, recoloured to the interface
// colours like it, not the plain resource.
TEST_F(PF_ColorPickerTest, TheEyedropperIsTheSwatchesPicture)
{
    // The variable is set before the application object is created, so the pictures are looked up
    // in the source tree.
    setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
    PF_App app("Zavo", nullptr, false);
    PF_ColorSwatch swatch(rgb_color {1, 2, 3, 255}, kSwatchId, false);
    const PF_image* shown = swatch.Eyedropper()->ShownImage();
    ASSERT_NE(shown, nullptr);
    // The pointers are compared, not the pixels: picker and swatch must show the very same image
    // object.
    EXPECT_EQ(Open(rgb_color {5, 6, 7, 255}, false)->Eyedropper()->ShownImage(), shown);
}

TEST_F(PF_ColorPickerTest, TheEyedropperShowsItsCursorFromPressToRelease)
{
    // The cursor is a static shared by the whole program, so it is saved here and put back at the
    // end, before the local one goes out of scope.
    PF_Cursor* saved = PF_Cursor::eyedropperCursor;
    PF_Cursor eyedropper("eyedropper", 0, 15);
    PF_Cursor::eyedropperCursor = &eyedropper;
    PF_ColorPicker* picker = Open(rgb_color {5, 6, 7, 255}, false);
    const PF_Rect r = picker->EyedropperRect();
    // An empty rectangle would leave nothing to press, so the test stops here if the eyedropper
    // has no place in the dialog.
    ASSERT_LE(r.left, r.right);
    Press(PF_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(fWindow->ViewCursor(), &eyedropper);
    Drag(PF_Point(r.left + 40, r.top - 40));
    EXPECT_EQ(picker->CurrentColor().a, 255) << "the screen's pixel, alpha kept";
    // The pixel under the pointer is not known beforehand, so the field is compared with whatever
    // colour was picked.
    EXPECT_STREQ(picker->HexField()->Value(), PF_ColorPicker::HexText(picker->CurrentColor()).Buffer());
    Release(PF_Point(r.left + 40, r.top - 40));
    EXPECT_EQ(fWindow->ViewCursor(), nullptr);
    PF_Cursor::eyedropperCursor = saved;
}

// A swatch in a floating panel can be clicked again while its picker is up
// (a second run would find no answer here): it keeps that one picker, which
// is told when the swatch is deleted afterwards.
TEST_F(PF_ColorPickerTest, ASwatchClickedAgainWhileItsPickerIsUpOpensNoSecond)
{
    PF_Wnd window;
    auto* layer = new SwatchDroppingLayer(200, 100);
    auto* swatch = new PF_ColorSwatch(rgb_color {10, 20, 30, 255}, kSwatchId, false);
    swatch->SetConstantMessages(true);
    layer->AddChild(swatch);
    layer->fSwatch = swatch;
    swatch->MoveTo(10, 10);
    window.AddLayer(layer);
    swatch->InitBackground();
    const PF_Rect area = swatch->ColorArea();
    const PF_Point inside = InsideTheColour(area);
    // The window is captured by reference and the point by value, so the clicks still work after
    // the swatch is deleted.
    auto clickSwatch = [&window, inside] {
        window.OnMouseDown(inside, 1, 0, nullptr);
        window.OnMouseUp(inside, 1, 0, nullptr);
    };
    Answer(PF_ModalAnswer::Callback("dialog", [&, this](PF_ModalRun&) {
        PF_ColorPicker* picker = ShownPicker();
        ASSERT_NE(picker, nullptr);
        // The second click arrives while the first picker is up. It must be ignored, and the
        // swatch must still know that first picker so it can cut the tie when deleted below.
        clickSwatch();
        ProcessEvents();
        layer->DropSwatch();
        // With live messages on, this typing would reach the swatch if the picker still pointed to
        // it.
        Type(picker->HexField(), "0000ff");
        PF_Message ok(PF_Dialog::kOK);
        picker->fDefaultButton->SendMessage(&ok);
    }));
    clickSwatch();
    ProcessEvents();
    EXPECT_EQ(layer->fSwatch, nullptr);
    EXPECT_EQ(std::count(layer->fCodes.begin(), layer->fCodes.end(), kSwatchId), 0)
        << "nothing came up through the deleted swatch";
}
