/*
 * Lets the user edit the settings of a text and its word balloon and previews them on a layer of
 * the document. The record ZavoGlobals::InsertText is where everything meets: UpdateData(false)
 * puts it into the controls, and a changed control leads to UpdatePreview, which reads the
 * controls back into it and hands it to the preview layer. Copies of the record keep the state to
 * return to, the state last read, and the states at a detachment and at a menu command. Suspend
 * takes the preview out of the document and ResumeInWindow brings it back, driven by window
 * activation, menu commands and the end of the dialog. UndoPreview always puts the stored copy
 * back into the record, so settings that should last have to go through StoreGlobals first.
 */
#include "textoptionsview.h"

#include "dialogtext.h"
#include "grouplayer.h"
#include "mainlayer.h"
#include "m_style.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_dirlister.h"
#include "pf_error.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_regularfile.h"
#include "pf_screen.h"
#include "pf_scrollingview.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_table.h"
#include "pf_textcontrol.h"
#include "pf_textlist.h"
#include "pf_wnd.h"
#include "pf_wordballoon.h"
#include "scriptinterface.h"
#include "textlayer.h"
#include "toolscript.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string_view>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kDocumentType = "application/x-vnd.pf_zavodoc";
constexpr int kTextLayerType = 11;
constexpr int kHintScreenHeight = 768;
// The limits of both stroke width fields, in pixels; the record itself holds widths as fractions
// of the frame height.
constexpr float kMinWidth = 0.25f;
constexpr float kMaxWidth = 256.0f;
// HandleMessage catches these two to take the preview back before the dialog ends.
constexpr int kOK = -1007;
constexpr int kCancel = -1008;

// The interface's line height: the regular font's height x 20 / 11.
int LineHeight()
{
    // Without a regular font the height counts as 11, which gives a line of 20; a font 13 high
    // gives 23.6, rounded to 24.
    const double height = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    return static_cast<int>(std::lround(height * 20.0 / 11.0));
}

// Values compared as the controls give them back: exactly.
template <typename Value>
bool SameValue(const Value& a, const Value& b)
{
    return a == b;
}

// Overload resolution prefers this plain function to the template for colours. Alpha counts too,
// so a change of opacity alone is a change.
bool SameValue(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

PF_String Format(int value)
{
    return PF_String::StringWithFormat("%d", value);
}

// The number a text starts with, read in the C locale; false when none.
template <class Number>
bool Scan(const char* text, Number* value)
{
    const std::optional<double> number = PF_NumberText::ReadTypedDouble(text);
    if (!number)
        return false;
    // A double outside the range of int must not be cast to it, so a whole number is held to a
    // million either way first: "3000000000" becomes 1000000, which the callers then clamp to
    // their own limits. The cast drops a fraction, so 12.7 becomes 12.
    if constexpr (std::is_floating_point_v<Number>)
        *value = static_cast<Number>(*number);
    else
        *value = static_cast<Number>(std::clamp(*number, -1000000.0, 1000000.0));
    return true;
}

// A width a document holds may be any number: the field shows one it can
// hold, so that a huge width reads back as the widest, not as garbage.
float HundredthsOfPixels(float fraction, int frameHeight)
{
    // A fraction of 0.00123 in a frame 1080 high is 1.3284 pixels and is shown as 1.33.
    const float pixels = fraction * static_cast<float>(frameHeight);
    // Tested before the clamp, because std::clamp hands a NaN through and std::lround has no
    // defined answer for one. An infinite width needs no test of its own: the clamp turns it into
    // the limit.
    if (std::isnan(pixels))
        return 0.0f;
    const float shown = std::clamp(pixels, -PF_TextControl::kValueLimit, PF_TextControl::kValueLimit);
    return static_cast<float>(std::lround(shown * 100.0f)) / 100.0f;
}

PF_PopupMenu* MakePopup(int width, PF_Menu* menu)
{
    auto* popup = new PF_PopupMenu(width, true, kFollow, nullptr);
    popup->SetMenu(menu);
    return popup;
}

// A slider and, beside it, an integer field followed by "%".
void AddSliderRow(PF_LayoutView* view, int length, int low, int high, int sliderMessage, int fieldMessage,
                  PF_Slider** slider, PF_TextControl** field)
{
    // The slider starts at the value nearest to zero that its range allows: 10 for a range of 10
    // to 500, 0 for -200 to 200. The field stays empty until the caller or the record fills it.
    // Both pushes are popped again at the end, so the caller's own row or column goes on after
    // this one.
    view->PushH(ALIGN_LEFT, 8);
    *slider = new PF_Slider(length, false, false, sliderMessage, kFollow);
    (*slider)->SetRange(low, high);
    (*slider)->SetValue(std::clamp(0, low, high), false, false);
    (*slider)->SetConstantMessages(true);
    view->AddChild(*slider);
    view->PushH(ALIGN_LEFT, 0);
    *field = new PF_TextControl(36, "", fieldMessage, PF_TextControl::FIELD_INT, kFollow);
    view->AddChild(*field);
    view->AddChild(new PF_StaticText("%", TEXT_LEFT, kFollow));
    view->Pop();
    view->Pop();
}

PF_TextControl* MakeWidthField(int message)
{
    auto* field = new PF_TextControl(48, "", message, PF_TextControl::FIELD_UFLOAT, kFollow);
    field->SetShape(48, LineHeight());
    field->SetWheelInc(1.0f);
    field->SetWheelInteger(true);
    return field;
}

PF_ColorSwatch* MakeSwatch(rgb_color colour, int message)
{
    auto* swatch = new PF_ColorSwatch(colour, message, false, kFollow);
    swatch->SetShapeForced(48, LineHeight());  // a line high, also once laid out
    return swatch;
}

// The label a balloon pose is shown with; a name not in the table as it stands.
PF_String PoseLabel(const PF_String& name)
{
    static const struct {
        const char* name;
        const char* label;
    } kLabels[] = {
        {"No Tail", "/Dialogs/InsertText/PoseNoTail=No Tail"},
        {"Standard In Medium", "/Dialogs/InsertText/PoseStandardInMedium=Standard In Medium"},
        {"Standard In Extra Short", "/Dialogs/InsertText/PoseStandardInExtraShort=Standard In Extra Short"},
        {"Standard In Extra Long", "/Dialogs/InsertText/PoseStandardInExtraLong=Standard In Extra Long"},
        {"Standard Thick", "/Dialogs/InsertText/PoseStandardThick=Standard Thick"},
        {"Standard Out", "/Dialogs/InsertText/PoseStandardOut=Standard Out"},
        {"Standard Out Short", "/Dialogs/InsertText/PoseStandardOutShort=Standard Out Short"},
        {"Standard In Medium 02", "/Dialogs/InsertText/PoseStandardInMedium02=Standard In Medium 02"},
        {"Standard Out Medium", "/Dialogs/InsertText/PoseStandardOutMedium=Standard Out Medium"},
        {"Standard Out Thick", "/Dialogs/InsertText/PoseStandardOutThick=Standard Out Thick"},
        {"Standard Out Extra Long", "/Dialogs/InsertText/PoseStandardOutExtraLong=Standard Out Extra Long"},
        {"Standard Side Medium", "/Dialogs/InsertText/PoseStandardSideMedium=Standard Side Medium"},
        {"Straight", "/Dialogs/InsertText/PoseStraight=Straight"},
        {"Straight Out Long", "/Dialogs/InsertText/PoseStraightOutLong=Straight Out Long"},
        {"Straight Side Medium", "/Dialogs/InsertText/PoseStraightSideMedium=Straight Side Medium"},
        {"Straight Side Long", "/Dialogs/InsertText/PoseStraightSideLong=Straight Side Long"},
        {"Straight In", "/Dialogs/InsertText/PoseStraightIn=Straight In"},
        {"Straight In Long", "/Dialogs/InsertText/PoseStraightInLong=Straight In Long"},
        {"Middle Medium", "/Dialogs/InsertText/PoseMiddleMedium=Middle Medium"},
        {"Middle Long", "/Dialogs/InsertText/PoseMiddleLong=Middle Long"},
        // The balloon documents store these two names with their slips.
        {"Middle In long", "/Dialogs/InsertText/PoseMiddleInLong=Middle In Long"},
        {"Middle Out Long", "/Dialogs/InsertText/PoseMiddleOutLong=Middle Out Long"},
        {"Midddle In Short", "/Dialogs/InsertText/PoseMiddleInShort=Middle In Short"},
        {"Middle Out Short", "/Dialogs/InsertText/PoseMiddleOutShort=Middle Out Short"},
        {"Hook In", "/Dialogs/InsertText/PoseHookIn=Hook In"},
        {"Wavy Out Medium", "/Dialogs/InsertText/PoseWavyOutMedium=Wavy Out Medium"},
        {"Wavy Out Long", "/Dialogs/InsertText/PoseWavyOutLong=Wavy Out Long"},
        {"Wavy Out Extra Long", "/Dialogs/InsertText/PoseWavyOutExtraLong=Wavy Out Extra Long"},
        {"Wavy Side Long", "/Dialogs/InsertText/PoseWavySideLong=Wavy Side Long"},
    };
    // The comparison is exact, case and spelling included, so a pose of the user's own balloon
    // that differs in one letter is shown under its stored name, untranslated.
    for (const auto& entry : kLabels)
        if (name == entry.name)
            return DialogText(entry.label);
    return name;
}

// A folder or a FIFO named like a document is no balloon to offer.
bool IsBalloonDocument(const PF_Path& path)
{
    return path.Type() == kDocumentType && PF_RegularFile::Exists(path.Buffer());
}

// A balloon document of any document kind; null when it does not load or
// has no layer.
std::unique_ptr<ZavoDoc> LoadBalloon(const PF_Path& path)
{
    auto doc = std::make_unique<ZavoDoc>();
    PF_Error* error = nullptr;
    const bool loaded = doc->Load(path.Buffer(), false, false, &error);
    // Only success matters here, so the reason for a failure is dropped; deleting a null pointer
    // is harmless when there was none.
    delete error;
    if (!loaded || doc->CountLayers() < 1)
        return nullptr;
    return doc;
}

// The balloon menu names at most 99 documents: a "Styles.txt" past this size
// is no list of names, and reading it whole could take all the memory there is.
constexpr size_t kMostStylesBytes = 1 << 20;

// The text of a "Styles.txt"; empty when it is not a regular file (a FIFO in
// the user's balloon folder would wait for a writer for ever), is too large or
// a read fails.
std::string WholeStylesFile(const PF_Path& file)
{
    std::string text;
    FILE* in = PF_RegularFile::OpenForReading(file.Buffer());
    if (!in)
        return text;
    char block[4096];
    size_t got = 0;
    // The size is tested before each read, so at most one block more than the limit is ever held.
    // A file of exactly 1048576 bytes still passes: the next read gives nothing and the text has
    // not grown past the limit.
    while (text.size() <= kMostStylesBytes && (got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    // A list cut short could end in half a name, so a partial text is given up altogether. The
    // error state belongs to the stream and has to be asked for before it is closed.
    if (std::ferror(in) || text.size() > kMostStylesBytes)
        text.clear();
    std::fclose(in);
    return text;
}

}  // namespace

// --- Construction ---

TextOptionsView::TextOptionsView(ZavoDoc* doc, TextLayer* layer, bool layerMode, bool forceNewLayer)
    : PF_LayoutView(1, 8, PF_Point(0, 0), kFollow),
      fDoc(doc),
      fPreviewLayer(doc, layer),
      fEditsExistingLayer(layer != nullptr),
      fLayerMode(layerMode),
      fForceNewLayer(forceNewLayer)
{
    // Comes first, so that UndoPreview has a record to go back to whatever happens later. The
    // order of the next calls matters as well: the balloon menu is made from the balloon list, and
    // the style and font lists go into controls that the layout makes.
    StoreGlobals();
    BuildBalloonList();
    BuildLayout();
    FillStyleMenus();
    FillFontList();
    UpdateControls();
    // Notices are observed only once the controls exist, since their handlers read and refill
    // them.
    ObserveNotices(true);
    // Until this is set, the kText message, which the font list sends as well as the text entry,
    // starts no preview.
    fBuilt = true;
}

TextOptionsView::~TextOptionsView()
{
    // Goes first, because taking the preview back sends messages to the main window, and notices
    // raised by those must not come back to a view that is being destroyed.
    ObserveNotices(false);
    // A dialog that ended through EndDialog has suspended its preview already. For one closed in
    // another way the document is put right here, and the flag is raised first, as in Suspend, so
    // that nothing starts the preview again meanwhile.
    if (!fPreviewSuspended) {
        fPreviewSuspended = true;
        UndoPreview();
    }
}

void TextOptionsView::ObserveNotices(bool observe)
{
    PF_NotificationCenter* center = PF_NotificationCenter::DefaultCenter();
    if (!observe) {
        center->RemoveObserver(this, nullptr);
        return;
    }
    for (const int notice :
         {PF_MessageId::kWindowActivation, PF_MessageId::kMenuCommand, PF_MessageId::kPopupMenuOpening,
          PF_MessageId::kPopupMenuClosed, ZavoMessageId::kStylesChanged})
        center->AddObserver(this, notice);
}

void TextOptionsView::BuildLayout()
{
    PFScreenInfo screen;
    if (PF_Screen::ScreenInfoAtIndex(0, &screen) && HasRoomForHint(screen.visibleFrame)) {
        PushV(ALIGN_CENTER, 8);
        AddChild(new PF_StaticText(
            DialogText("/Dialogs/InsertText/PreviewOnArtboard=Text is previewed on the artboard while this window is "
                       "selected"),
            TEXT_CENTER, kFollow));
        Pop();
        fShowsHint = true;
    }
    PushH(ALIGN_LEFT, 8);
    PushV(ALIGN_LEFT, 8);
    // Both builders get this view itself as their column: the pushes around the calls decide where
    // their controls go. A builder therefore has to pop exactly what it pushes, or the second
    // column would land inside the first.
    BuildTextColumn(this);
    Pop();
    PushV(ALIGN_LEFT, 8);
    BuildOptionsColumn(this);
    Pop();
    Pop();
    ShowWidth(fWidth, ZavoGlobals::InsertText.LineWidth);
    ShowWidth(fBalloonWidth, ZavoGlobals::InsertText.BalloonLineWidth);
}

bool TextOptionsView::HasRoomForHint(const PF_Rect& visibleFrame)
{
    return visibleFrame.bottom - visibleFrame.top + 1 >= kHintScreenHeight;
}

void TextOptionsView::BuildTextColumn(PF_LayoutView* column)
{
    const int h = LineHeight();
    column->PushV(ALIGN_LEFT, 0);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/InsertText/Text=Enter text:"), TEXT_LEFT, kFollow));
    fTextEntry = new PF_TextControl(230, "", kText, PF_TextControl::FIELD_MULTILINE, kFollow);
    fTextEntry->SetShapeForced(230, 3 * h);  // three lines, also once laid out
    fTextEntry->SetConstantMessages(true);
    column->AddChild(fTextEntry);
    column->Pop();
    column->AddPadding(2);
    // The table holds the addresses of the members, so that the loop can store each popup in its
    // own. The menus are made without items here; FillStyleMenus adds them and can do so again
    // when the styles change.
    const struct {
        const char* label;
        PF_PopupMenu** popup;
    } kStyles[] = {{"/Dialogs/InsertText/Style1=Style 1", &fStyle1}, {"/Dialogs/InsertText/Style2=Style 2", &fStyle2}};
    for (const auto& style : kStyles) {
        column->PushH(ALIGN_LEFT, 8);
        column->AddChild(new PF_StaticText(DialogText(style.label), TEXT_LEFT, kFollow));
        *style.popup = MakePopup(128, new PF_Menu(DialogText("/Dialogs/InsertText/SelectStyle=Select Style")));
        column->AddChild(*style.popup);
        column->Pop();
    }
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    fFillBox = new PF_CheckBox(DialogText("/Dialogs/InsertText/Fill=Fill"), kFill, kFollow);
    fStrokeBox = new PF_CheckBox(DialogText("/Dialogs/InsertText/Stroke=Stroke"), kStroke, kFollow);
    column->AddChild(fFillBox);
    column->AddChild(fStrokeBox);
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    fFillSwatch = MakeSwatch(ZavoGlobals::InsertText.FillCol, kFillColour);
    column->AddChild(fFillSwatch);
    column->PushH(ALIGN_LEFT, 8);
    fStrokeSwatch = MakeSwatch(ZavoGlobals::InsertText.LineCol, kStrokeColour);
    column->AddChild(fStrokeSwatch);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/InsertText/Width=Width"), TEXT_LEFT, kFollow));
    fWidth = MakeWidthField(kWidth);
    column->AddChild(fWidth);
    column->Pop();
    column->Pop();
    column->Pop();
    column->PushH(ALIGN_CENTER, 8);
    column->AddChild(
        new PF_StaticText(DialogText("/Dialogs/InsertText/Justification=Justification"), TEXT_LEFT, kFollow));
    // The three messages follow each other in the order of the record's Justification values 0, 1
    // and 2, so that adding or subtracting kJustifyLeft converts between them. Center is checked
    // only until the record is shown.
    auto* justification = new PF_Menu("Text Justification");
    justification->AddItem(DialogText("/Menus/TextJustification/Left=Left"), 0, kJustifyLeft, 0, nullptr);
    justification->AddItem(DialogText("/Menus/TextJustification/Center=Center"), 0, kJustifyLeft + 1, 0, nullptr);
    justification->AddItem(DialogText("/Menus/TextJustification/Right=Right"), 0, kJustifyLeft + 2, 0, nullptr);
    justification->SetChecked(kJustifyLeft + 1, true);
    fJustification = MakePopup(108, justification);
    column->AddChild(fJustification);
    column->Pop();
    // In layer mode these two boxes are never made, so other code has to test fLayerMode before it
    // touches them.
    if (!fLayerMode) {
        column->PushH(ALIGN_LEFT, 8);
        fOneShapeBox = new PF_CheckBox(DialogText("/Dialogs/InsertText/CreateOneShape=Create one shape"), 0, kFollow);
        fMakeLayerBox =
            new PF_CheckBox(DialogText("/Dialogs/InsertText/CreateTextLayer=Create text layer"), kMakeLayer, kFollow);
        column->AddChild(fOneShapeBox);
        column->AddChild(fMakeLayerBox);
        column->Pop();
    }
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    // The labels stand in a column of their own beside the sliders, so their order has to match
    // that of the three rows below.
    for (const char* label : {"/Dialogs/InsertText/TextScale=Scale", "/Dialogs/InsertText/Leading=Leading",
                              "/Dialogs/InsertText/Kerning=Kerning"})
        column->AddChild(new PF_StaticText(DialogText(label), TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_LEFT, 8);
    // The ranges given here appear again where HandleControlMessage checks the typed numbers;
    // slider and field accept the same values only while both places agree.
    AddSliderRow(column, 120, 10, 500, kScaleSlider, kScaleField, &fScaleSlider, &fScaleField);
    AddSliderRow(column, 120, -500, 500, kLeadingSlider, kLeadingField, &fLeadingSlider, &fLeadingField);
    AddSliderRow(column, 120, -200, 200, kKerningSlider, kKerningField, &fKerningSlider, &fKerningField);
    column->Pop();
    column->Pop();
    column->AddPadding(2);
    column->PushV(ALIGN_LEFT, 0);
    column->AddChild(
        new PF_StaticText(DialogText("/Dialogs/InsertText/BalloonType=Select word balloon type:"), TEXT_LEFT, kFollow));
    auto* balloons = new PF_Menu("Balloon Style");
    // Messages number the rows: kNoBalloon stands for none and entry i of fBalloons gets
    // kNoBalloon + 1 + i, so the third document, with i = 2, sends kNoBalloon + 3. CheckedBalloon
    // and ChooseBalloon turn the message back into the index, which is why fBalloons must not be
    // reordered after this. The row with an empty text is a separator.
    balloons->AddItem(DialogText("/Menus/BalloonStyle/None=<none>"), 0, kNoBalloon, 0, nullptr);
    balloons->AddItem("", 0, 0, 0, nullptr);
    for (size_t i = 0; i < fBalloons.size(); ++i)
        balloons->AddItem(fBalloons[i].displayName.Buffer(), 0, kNoBalloon + 1 + static_cast<int>(i), 0, nullptr);
    fBalloonPopup = MakePopup(230, balloons);
    column->AddChild(fBalloonPopup);
    column->Pop();
    // Stays empty until InitPoseControls puts a panel with the poses of the chosen balloon into
    // it.
    fPoseScroller = new PF_ScrollingView(230, 194, kFollow, PF_ScrollingView::kVerticalBar);
    column->AddChild(fPoseScroller);
}

void TextOptionsView::BuildOptionsColumn(PF_LayoutView* column)
{
    const int h = LineHeight();
    column->PushV(ALIGN_LEFT, 4);
    column->PushV(ALIGN_LEFT, 0);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/InsertText/SelectFont=Select font:"), TEXT_LEFT, kFollow));
    fFontSearch = new PF_TextControl(220, "", kFontSearch, PF_TextControl::FIELD_TEXT, kFollow);
    fFontSearch->SetConstantMessages(true);
    column->AddChild(fFontSearch);
    // The list reports under the same message as the text entry, so choosing a font updates the
    // preview just as typing does.
    fFontList = new PF_TextList(kText);
    // The search field and the list share a fixed height. It is greater outside layer mode, where
    // the text column has one more row, that of the two check boxes.
    fFontList->SetShape(220, (fLayerMode ? 290 : 312) - fFontSearch->PF_View::Height());
    column->AddChild(fFontList);
    column->Pop();
    // With a line height of 20 this is 19.8, cut to 19.
    column->AddPadding(static_cast<int>(3 * h * 0.33));
    column->AddChild(
        new PF_StaticText(DialogText("/Dialogs/InsertText/BalloonSettings=Balloon settings:"), TEXT_LEFT, kFollow));
    column->PushH(ALIGN_LEFT, 8);
    column->PushV(ALIGN_LEFT, 8);
    fBalloonFillBox = new PF_CheckBox(DialogText("/Dialogs/InsertText/BalloonFill=Custom fill"), kBalloonFill, kFollow);
    fBalloonStrokeBox =
        new PF_CheckBox(DialogText("/Dialogs/InsertText/BalloonStroke=Custom stroke"), kBalloonStroke, kFollow);
    column->AddChild(fBalloonFillBox);
    column->AddChild(fBalloonStrokeBox);
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/InsertText/BalloonWidth=Stroke Width"), TEXT_LEFT, kFollow));
    column->Pop();
    column->PushV(ALIGN_CENTER, 8);
    fBalloonFillSwatch = MakeSwatch(ZavoGlobals::InsertText.BalloonFillCol, kBalloonFillColour);
    fBalloonStrokeSwatch = MakeSwatch(ZavoGlobals::InsertText.BalloonLineCol, kBalloonStrokeColour);
    fBalloonWidth = MakeWidthField(kBalloonWidth);
    column->AddChild(fBalloonFillSwatch);
    column->AddChild(fBalloonStrokeSwatch);
    column->AddChild(fBalloonWidth);
    column->Pop();
    column->Pop();
    column->AddChild(new PF_StaticText(DialogText("/Dialogs/InsertText/SizeRelativeToText=Size relative to text:"),
                                       TEXT_LEFT, kFollow));
    AddSliderRow(column, 150, 20, 500, kBalloonSizeSlider, kBalloonSizeField, &fBalloonSizeSlider, &fBalloonSizeField);
    column->PushH(ALIGN_LEFT, 8);
    fFlipVertical = new PF_CheckBox(DialogText("/Dialogs/InsertText/FlipVertical=Flip vertical"), kFlipVertical, kFollow);
    fFlipHorizontal =
        new PF_CheckBox(DialogText("/Dialogs/InsertText/FlipHorizontal=Flip horizontal"), kFlipHorizontal, kFollow);
    column->AddChild(fFlipVertical);
    column->AddChild(fFlipHorizontal);
    column->Pop();
    fProportional =
        new PF_CheckBox(DialogText("/Dialogs/InsertText/Proportional=Constrain proportions"), kProportional, kFollow);
    column->AddChild(fProportional);
    column->Pop();
}

// Both folders' "Styles.txt" give names to the balloon documents found in
// them, factory folder first; a document without a name keeps its base name.
void TextOptionsView::BuildBalloonList()
{
    PF_DirLister lister;
    std::vector<BalloonStyleInfo> named;
    for (const bool factory : {true, false}) {
        PF_Path folder = PF_WordBalloon::BalloonsDir(factory, false);
        if (folder.IsEmpty())
            continue;
        // One lister takes both folders, so the loop below goes through their documents in one run
        // while the names are gathered separately in `named`.
        lister.Add(folder.Buffer());
        PF_Path styles = folder;
        styles.Append("Styles.txt");
        std::vector<BalloonStyleInfo> entries = ReadBalloonStyleInfo(styles);
        std::move(entries.begin(), entries.end(), std::back_inserter(named));
    }
    // The number of balloons is tested before the next path is asked for, so the list stops
    // growing at kMostBalloons. That keeps the messages of the menu rows within the range set
    // aside for them.
    while (const char* file = fBalloons.size() < kMostBalloons ? lister.GetNextFilePath() : nullptr) {
        const PF_Path path(file);
        if (!IsBalloonDocument(path))
            continue;
        // The record keeps a balloon by its base name, and the name finds only
        // some of the document kinds (not a .zavox or an upper-case .ZAVO): a
        // document its name does not find would be a row that draws nothing.
        // A file named only ".zavo" has no name at all.
        const PF_String base = path.BaseName();
        if (base.IsEmpty() || PF_WordBalloon::PathToBalloonFile(base.Buffer()).IsEmpty())
            continue;
        // The key of a "Styles.txt" line is compared with the base name, so the lines name
        // documents without their extension.
        const auto found = std::find_if(named.begin(), named.end(), [&](const BalloonStyleInfo& entry) {
            return entry.path == base;
        });
        if (found == named.end()) {
            fBalloons.push_back({path, base});
            continue;
        }
        // The name is copied before the erase, which invalidates `found`. Each line serves one
        // document only: when both folders hold and name an "Oval", the first one found takes the
        // factory folder's name, which stands earlier in the list, and the second takes the
        // user's.
        fBalloons.push_back({path, found->displayName});
        named.erase(found);
    }
}

std::vector<BalloonStyleInfo> TextOptionsView::ReadBalloonStyleInfo(const PF_Path& file)
{
    std::vector<BalloonStyleInfo> entries;
    const std::string text = WholeStylesFile(file);
    size_t start = 0;
    while (start < text.size()) {
        // On the last line, which may lack a line end, find_first_of gives npos; the minimum turns
        // that into the end of the text. A pair of "\r\n" gives an empty line between its two
        // characters, which is skipped below, so all usual line ends work.
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // The first equals sign splits the line: "Oval=A=B" names the document "Oval" as "A=B".
        // Nothing is trimmed, so blanks around the sign belong to the key and the name.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Names are texts: a NUL ends one. A name that a NUL empties would
        // be a menu row without text, a separator the balloon cannot be chosen by.
        const PF_String key(line.substr(0, equals).c_str());
        const PF_String name(line.substr(equals + 1).c_str());
        if (key.IsEmpty() || name.IsEmpty())
            continue;
        entries.push_back({PF_Path(key.Buffer()), name});
    }
    return entries;
}

// A style is inherited by its name, unless the name finds another style (an
// earlier one of the same name) or it has none: then only its UUID finds it.
PF_String TextOptionsView::ListedStyleKey(int index) const
{
    const M_Style* style = fDoc->Style(index);
    // With two styles called "Ink", looking up the name finds one of them: that one is keyed by
    // its name, the other by its UUID. Both can then be told apart in the menus and in the record.
    const bool named = !style->fName.IsEmpty() && fDoc->Style(style->fName.Buffer()) == style;
    return named ? style->fName : style->fUUID;
}

void TextOptionsView::FillStyleMenus()
{
    // Entry i of fStyleKeys belongs to item none + 1 + i of both menus and to style i of the
    // document. The keys are therefore rebuilt together with the menus, and without a document
    // they stay empty, so that the loop over the items never touches fDoc.
    fStyleKeys.clear();
    for (int i = 0; fDoc && i < fDoc->CountStyles() && i < kMaxStyles; ++i)
        fStyleKeys.push_back(ListedStyleKey(i));
    const struct {
        PF_PopupMenu* popup;
        int none;
    } kMenus[] = {{fStyle1, kNoStyle1}, {fStyle2, kNoStyle2}};
    for (const auto& entry : kMenus) {
        PF_Menu* menu = entry.popup->Menu();
        while (menu->CountItems() > 0)
            menu->RemoveItem(menu->CountItems() - 1);
        menu->AddItem(DialogText("/Dialogs/InsertText/None=<None>"), 0, entry.none, 0, nullptr);
        for (int i = 0; i < static_cast<int>(fStyleKeys.size()); ++i)
            menu->AddItem(PF_MenuTextForName(fDoc->Style(i)->fName.Buffer()).Buffer(), 0, entry.none + 1 + i, 0, nullptr);
        menu->SetChecked(entry.none, true);
    }
}

// One font can be installed as several files (formats, folders); its name is
// listed once, since opening it by name always takes the first file.
void TextOptionsView::FillFontList()
{
    PF_Font::BuildFontTables(nullptr);
    // The views point into the font tables rather than holding copies, so the set is good only as
    // long as the tables stay as they are, which is the length of this loop.
    std::set<std::string_view> listed;
    for (int i = 0; i < PF_Font::gNumFonts; ++i) {
        const auto* name = static_cast<const char*>(PF_Font::gFontNames.ItemAt(i));
        if (name && listed.insert(name).second)
            fFontList->AddItemAlphabetically(name);
    }
}

// --- Data exchange ---

int TextOptionsView::FrameHeight() const
{
    // At least 1, because ReadWidth divides by it. Without a document, widths in pixels and
    // fractions are the same number.
    return fDoc ? std::max(1, fDoc->Height()) : 1;
}

void TextOptionsView::ShowWidth(PF_TextControl* field, float fraction)
{
    field->SetValue(HundredthsOfPixels(fraction, FrameHeight()), true, false);
}

// A width in pixels, kept to 0.25 ... 256 and shown back when it had to be
// changed; the answer is the fraction of the frame height.
float TextOptionsView::ReadWidth(PF_TextControl* field)
{
    float pixels = 0.0f;
    // An empty or unreadable field counts as the smallest width.
    const bool readable = *field->Value() != '\0' && Scan(field->Value(), &pixels);
    pixels = std::clamp(pixels, -PF_TextControl::kValueLimit, PF_TextControl::kValueLimit);
    const float kept = readable ? std::clamp(pixels, kMinWidth, kMaxWidth) : kMinWidth;
    // The field is rewritten only when the number had to change, so that a valid entry stays as it
    // was typed. In a frame 1080 high, "500" is shown back as 256 and gives 256 / 1080, about
    // 0.237.
    if (!readable || kept != pixels)
        field->SetValue(kept, true, false);
    return kept / static_cast<float>(FrameHeight());
}

void TextOptionsView::UpdateData(bool fromControls)
{
    // UndoPreview sets this flag while it puts the stored record back. The messages it sends could
    // lead here, and reading the controls at that moment would overwrite the record again.
    if (fBusy)
        return;
    if (fromControls) {
        ReadControls();
        return;
    }
    // The order counts: the values of an edited layer are noted right after the controls show them
    // and before UpdatePreview, which reads the controls and already compares with those notes.
    // UpdatePreview calls this method again with true, a path that only reads, so the two do not
    // call each other for ever.
    PutIntoControls();
    if (fEditsExistingLayer)
        NoteShownLayerValues();
    UpdatePreview();
}

void TextOptionsView::PutIntoControls()
{
    const InsertTextParams& p = ZavoGlobals::InsertText;
    fTextEntry->SetValue(p.Text.Buffer(), true, false);
    fFillBox->SetValue(p.Fill, true, false);
    fStrokeBox->SetValue(p.Stroke, true, false);
    if (!fLayerMode) {
        fOneShapeBox->SetValue(fForceNewLayer || p.OneFill, true, false);
        fMakeLayerBox->SetValue(fForceNewLayer || p.MakeLayer, true, false);
        // "Create one shape" can be changed only while no text layer is asked for, the same rule
        // that ToggleMakeLayer applies later.
        fOneShapeBox->Enable(!fForceNewLayer && !fMakeLayerBox->Value());
        fMakeLayerBox->Enable(!fForceNewLayer);
    }
    fStrokeSwatch->SetValue(p.LineCol, true, false);
    fFillSwatch->SetValue(p.FillCol, true, false);
    ShowWidth(fWidth, p.LineWidth);
    ShowWidth(fBalloonWidth, p.BalloonLineWidth);
    fJustification->Menu()->UncheckAll();
    // A record from a document may hold any number here: 7 checks Right and -1 checks Left.
    fJustification->Menu()->SetChecked(kJustifyLeft + std::clamp(p.Justification, 0, 2), true);
    fJustification->RedrawWidget();
    const struct {
        PF_Slider* slider;
        PF_TextControl* field;
        int value;
    } kPairs[] = {{fScaleSlider, fScaleField, p.TextSize},
                  {fLeadingSlider, fLeadingField, p.Leading},
                  {fKerningSlider, fKerningField, p.Kerning},
                  {fBalloonSizeSlider, fBalloonSizeField, p.BalloonSize}};
    for (const auto& pair : kPairs) {
        pair.slider->SetValue(pair.value, true, false);
        pair.field->SetValue(Format(pair.value).Buffer(), true, false);
    }
    fBalloonPopup->Menu()->UncheckAll();
    // A balloon that is not among the listed documents, such as one whose file was removed, is
    // shown as none.
    int balloon = kNoBalloon;
    for (size_t i = 0; i < fBalloons.size() && !p.BalloonStyle.IsEmpty(); ++i) {
        if (fBalloons[i].path.BaseName() == p.BalloonStyle) {
            balloon = kNoBalloon + 1 + static_cast<int>(i);
            break;
        }
    }
    fBalloonPopup->Menu()->SetChecked(balloon, true);
    fBalloonPopup->RedrawWidget();
    fBalloonFillBox->SetValue(p.BalloonFill, true, false);
    fBalloonStrokeBox->SetValue(p.BalloonStroke, true, false);
    fBalloonStrokeSwatch->SetValue(p.BalloonLineCol, true, false);
    fBalloonFillSwatch->SetValue(p.BalloonFillCol, true, false);
    fProportional->SetValue(p.BalloonSizeProportional, true, false);
    fFlipVertical->SetValue(p.BalloonFlipV, true, false);
    fFlipHorizontal->SetValue(p.BalloonFlipH, true, false);
    // Has to follow the check boxes, the text and the balloon menu, since it enables the other
    // controls by what those now show.
    UpdateControls();
    // The pose controls are built for the record's balloon when there are none yet. A panel
    // already there stays, with the amounts its sliders have; ChooseBalloon replaces it when
    // another balloon is chosen. The names have to exist before the amounts can be looked up by
    // them.
    if (!fPosePanel) {
        InitPoseControls();
        for (int k = 0; k < CountPoses(); ++k) {
            // A document's or a script's record may hold any number: the
            // field shows what the slider takes.
            const int amount =
                std::clamp(PF_WordBalloon::ValueFromBalloonPoseString(fPoseNames[k].Buffer(), p.BalloonPoses), 0, 100);
            fPoseSliders[k]->SetValue(amount, true, false);
            fPoseFields[k]->SetValue(Format(amount).Buffer(), true, false);
        }
    }
    CheckStyle(fStyle1, kNoStyle1, p.InheritedStyle1);
    CheckStyle(fStyle2, kNoStyle2, p.InheritedStyle2);
    SelectFont(p.FontName.Buffer());
}

// The item of the style the key finds, by name or UUID as the text layer
// finds it; none when the document has no such style among those listed.
void TextOptionsView::CheckStyle(PF_PopupMenu* popup, int none, const PF_String& key)
{
    // The key is resolved to a style first and the styles are compared, not the keys. A record
    // that holds the UUID of a style listed by its name thus still checks that style's item.
    const M_Style* style = fDoc && !key.IsEmpty() ? fDoc->Style(key.Buffer()) : nullptr;
    int item = none;
    for (int i = 0; style && i < static_cast<int>(fStyleKeys.size()); ++i) {
        if (fDoc->Style(fStyleKeys[static_cast<size_t>(i)].Buffer()) == style) {
            item = none + 1 + i;
            break;
        }
    }
    PF_Menu* menu = popup->Menu();
    menu->UncheckAll();
    menu->SetChecked(item, true);
    popup->RedrawWidget();
}

// The key of a style menu's item, as the menus were filled; empty for none.
PF_String TextOptionsView::StyleKeyOfItem(int item, int none) const
{
    // The item for none gives -1 and so an empty key, the first style gives 0. A message outside
    // the menu gives an empty key as well.
    const int index = item - none - 1;
    return index >= 0 && index < static_cast<int>(fStyleKeys.size()) ? fStyleKeys[static_cast<size_t>(index)]
                                                                      : PF_String();
}

PF_String TextOptionsView::CheckedStyleKey(PF_PopupMenu* popup, int none) const
{
    return StyleKeyOfItem(popup->Menu()->FirstCheckedMsg(), none);
}

// A font no longer installed selects the first font.
void TextOptionsView::SelectFont(const char* name)
{
    if (fFontList->CountItems() == 0)
        return;
    // The list reports the selection; showing the record must not read the
    // controls back while they are half filled.
    fSelectingFont = true;
    // A name the list does not take, or one that leaves no row selected, falls back to the first
    // row.
    if (!fFontList->SetSelItem(name) || fFontList->SelItem() < 0)
        fFontList->SetSelItem(0);
    fSelectingFont = false;
    fFontList->Table()->_ScrollRowIntoView(fFontList->SelItem(), false);
}

void TextOptionsView::ReadControls()
{
    InsertTextParams& p = ZavoGlobals::InsertText;
    // While the view is out of its window the controls are not asked: the record as it was at the
    // detachment stands in for them.
    if (fDetached) {
        fCurrentParams = fDetachParams;
        p = fCurrentParams;
        return;
    }
    ReadControlsInto(p);
    if (fEditsExistingLayer)
        KeepUnchangedLayerValues(p);
    // This copy is what ResumeInWindow shows again, because UndoPreview replaces the shared record
    // with the stored one.
    fCurrentParams = p;
}

// The controls cannot show every value a layer may hold (widths are shown in
// hundredths of pixels, a missing font, style or balloon as none), so a control
// the user left alone gives back the layer's own value.
void TextOptionsView::KeepUnchangedLayerValues(InsertTextParams& p) const
{
    // A field that ReadControlsInto starts to set needs its own line here, or merely opening the
    // dialog on a layer can round or lose the layer's value. OneFill and MakeLayer have no line
    // and are taken as read.
    KeepIfUnchanged(p, &InsertTextParams::Text);
    KeepIfUnchanged(p, &InsertTextParams::FontName);
    KeepIfUnchanged(p, &InsertTextParams::Font);
    KeepIfUnchanged(p, &InsertTextParams::Fill);
    KeepIfUnchanged(p, &InsertTextParams::Stroke);
    KeepIfUnchanged(p, &InsertTextParams::FillCol);
    KeepIfUnchanged(p, &InsertTextParams::LineCol);
    KeepIfUnchanged(p, &InsertTextParams::LineWidth);
    KeepIfUnchanged(p, &InsertTextParams::Justification);
    KeepIfUnchanged(p, &InsertTextParams::TextSize);
    KeepIfUnchanged(p, &InsertTextParams::Leading);
    KeepIfUnchanged(p, &InsertTextParams::Kerning);
    KeepIfUnchanged(p, &InsertTextParams::InheritedStyle1);
    KeepIfUnchanged(p, &InsertTextParams::InheritedStyle2);
    KeepIfUnchanged(p, &InsertTextParams::BalloonStyle);
    KeepIfUnchanged(p, &InsertTextParams::BalloonPoses);
    KeepIfUnchanged(p, &InsertTextParams::BalloonFill);
    KeepIfUnchanged(p, &InsertTextParams::BalloonStroke);
    KeepIfUnchanged(p, &InsertTextParams::BalloonFillCol);
    KeepIfUnchanged(p, &InsertTextParams::BalloonLineCol);
    KeepIfUnchanged(p, &InsertTextParams::BalloonLineWidth);
    KeepIfUnchanged(p, &InsertTextParams::BalloonSize);
    KeepIfUnchanged(p, &InsertTextParams::BalloonSizeProportional);
    KeepIfUnchanged(p, &InsertTextParams::BalloonFlipV);
    KeepIfUnchanged(p, &InsertTextParams::BalloonFlipH);
}

template <typename Field>
void TextOptionsView::KeepIfUnchanged(InsertTextParams& p, Field InsertTextParams::*field) const
{
    // A layer width of 0.00123 in a frame 1080 high is shown as 1.33 pixels, which reads back as
    // about 0.0012315. As long as the field gives that same number, the user has not changed it
    // and the layer keeps 0.00123. Typing another width makes the two differ, and the typed one is
    // used.
    if (SameValue(p.*field, fShownAsRead.*field))
        p.*field = fShownParams.*field;
}

// What the controls give back right after showing the record, beside the record itself.
void TextOptionsView::NoteShownLayerValues()
{
    fShownParams = ZavoGlobals::InsertText;
    // The reading starts from a copy of the record, so that what the controls do not set, such as
    // the font name when no row is selected, equals the record and is never taken for a change.
    fShownAsRead = fShownParams;
    ReadControlsInto(fShownAsRead);
}

void TextOptionsView::ReadControlsInto(InsertTextParams& p)
{
    // Fills the given record, which is the shared one or the copy NoteShownLayerValues compares
    // with; for both uses the same controls have to give the same values.
    p.Text = fTextEntry->Value();
    p.InheritedStyle1 = CheckedStyleKey(fStyle1, kNoStyle1);
    p.InheritedStyle2 = CheckedStyleKey(fStyle2, kNoStyle2);
    p.Fill = fFillBox->Value();
    p.Stroke = fStrokeBox->Value();
    p.LineWidth = ReadWidth(fWidth);
    p.FillCol = fFillSwatch->Value();
    p.LineCol = fStrokeSwatch->Value();
    // In layer mode the left side already decides, so the boxes, which do not exist then, are not
    // touched.
    p.OneFill = fLayerMode || fOneShapeBox->Value();
    p.MakeLayer = fLayerMode || fMakeLayerBox->Value();
    // A message below kJustifyLeft, when no item is checked, reads as Left.
    p.Justification = std::max(0, fJustification->Menu()->FirstCheckedMsg() - kJustifyLeft);
    // A search that shows no font leaves the font chosen before.
    p.Font = fFontList->SelItem();
    if (p.Font >= 0)
        p.FontName = fFontList->SelItemLabel();
    // The sliders are the source of these numbers and the fields are rewritten from them. A number
    // typed into a field therefore counts only once its message has been handled and has moved the
    // slider; read any earlier, it would be replaced by the slider's old value.
    p.TextSize = fScaleSlider->Value();
    p.Leading = fLeadingSlider->Value();
    p.Kerning = fKerningSlider->Value();
    fScaleField->SetValue(Format(p.TextSize).Buffer(), true, false);
    fLeadingField->SetValue(Format(p.Leading).Buffer(), true, false);
    fKerningField->SetValue(Format(p.Kerning).Buffer(), true, false);
    const int balloon = CheckedBalloon();
    // The record keeps the base name without folder or extension, and InitPoseControls finds the
    // file again from it.
    p.BalloonStyle = balloon >= 0 ? fBalloons[static_cast<size_t>(balloon)].path.BaseName() : PF_String();
    p.BalloonFill = fBalloonFillBox->Value();
    p.BalloonStroke = fBalloonStrokeBox->Value();
    p.BalloonLineWidth = ReadWidth(fBalloonWidth);
    p.BalloonSize = fBalloonSizeSlider->Value();
    fBalloonSizeField->SetValue(Format(p.BalloonSize).Buffer(), true, false);
    p.BalloonLineCol = fBalloonStrokeSwatch->Value();
    p.BalloonFillCol = fBalloonFillSwatch->Value();
    p.BalloonSizeProportional = fProportional->Value();
    p.BalloonFlipV = fFlipVertical->Value();
    p.BalloonFlipH = fFlipHorizontal->Value();
    p.BalloonPoses = BalloonPoseSettingsString();
}

int TextOptionsView::CheckedBalloon() const
{
    const int checked = fBalloonPopup->Menu()->FirstCheckedMsg();
    // The message for none gives -1, the first document 0.
    const int index = checked - kNoBalloon - 1;
    return index >= 0 && index < static_cast<int>(fBalloons.size()) ? index : -1;
}

void TextOptionsView::ValidateData()
{
    // A number may have been typed without being reported yet. Sending the message now lets
    // TypeInteger, TypeWidth and TypePoseField check it and move the sliders, so this has to run
    // before the final reading of the controls.
    for (PF_TextControl* field : {fScaleField, fLeadingField, fKerningField, fBalloonSizeField, fWidth, fBalloonWidth})
        field->SendMessageIfTextChanged();
    for (PF_TextControl* field : fPoseFields)
        field->SendMessageIfTextChanged();
}

void TextOptionsView::StoreGlobals()
{
    // Makes the present record the one that UndoPreview returns to. Called on opening it keeps the
    // state before any change; called after OK or by the layer settings it makes the chosen
    // settings outlast the end of the preview.
    fStoredParams = ZavoGlobals::InsertText;
    fCurrentParams = fStoredParams;
}

void TextOptionsView::UpdateControls()
{
    // A swatch or width field can be used only while the box it belongs to is checked; the
    // balloon's own controls need a chosen balloon besides.
    fFillSwatch->Enable(fFillBox->Value());
    fStrokeSwatch->Enable(fStrokeBox->Value());
    fWidth->Enable(fStrokeBox->Value());
    const bool balloon = fBalloonPopup->Menu()->FirstCheckedMsg() != kNoBalloon;
    fBalloonFillBox->Enable(balloon);
    fBalloonStrokeBox->Enable(balloon);
    fBalloonFillSwatch->Enable(balloon && fBalloonFillBox->Value());
    fBalloonStrokeSwatch->Enable(balloon && fBalloonStrokeBox->Value());
    fBalloonWidth->Enable(balloon && fBalloonStrokeBox->Value());
    // The size is relative to the text, so it needs a text as well as a balloon. Flipping and
    // proportions need the balloon alone.
    const bool sized = balloon && *fTextEntry->Value() != '\0';
    for (PF_BaseWidget* control : std::initializer_list<PF_BaseWidget*>{fBalloonSizeSlider, fBalloonSizeField})
        control->Enable(sized);
    for (PF_BaseWidget* control : std::initializer_list<PF_BaseWidget*>{fProportional, fFlipVertical, fFlipHorizontal})
        control->Enable(balloon);
}

// --- Balloon poses ---

PF_Slider* TextOptionsView::PoseSlider(int k) const
{
    // Null for a pose the present balloon does not have.
    return k >= 0 && k < CountPoses() ? fPoseSliders[static_cast<size_t>(k)] : nullptr;
}

PF_TextControl* TextOptionsView::PoseField(int k) const
{
    return k >= 0 && k < CountPoses() ? fPoseFields[static_cast<size_t>(k)] : nullptr;
}

void TextOptionsView::InitPoseControls()
{
    if (fPosePanel) {
        // The panel leaves its parent before it is deleted, and the scroller's pointer is cleared,
        // because UpdateScrollbars below runs even when no new panel takes its place.
        fPoseScroller->fClipView->RemoveChild(fPosePanel);
        delete fPosePanel;
        fPosePanel = nullptr;
        fPoseScroller->fScrolledView = nullptr;
    }
    // The slider and field pointers led into the deleted panel, so they go with it. The three
    // lists always have the same length, and entry k of each belongs to the same pose.
    fPoseNames.clear();
    fPoseSliders.clear();
    fPoseFields.clear();
    // The balloon comes from the record, not from the menu: a choice in the menu has to be read
    // into the record before this is called.
    const PF_String& style = ZavoGlobals::InsertText.BalloonStyle;
    const PF_Path path = style.IsEmpty() ? PF_Path() : PF_WordBalloon::PathToBalloonFile(style.Buffer());
    // The document is loaded only to learn its poses and is freed on return, so the names are kept
    // as strings of their own. LoadBalloon gives only documents with at least one layer, which
    // makes taking layer 0 valid.
    std::unique_ptr<ZavoDoc> balloon = !path.IsEmpty() && IsBalloonDocument(path) ? LoadBalloon(path) : nullptr;
    ZavoLayer* layer = balloon ? balloon->Layer(0) : nullptr;
    // Without actions there is no panel, and the pose lists stay empty.
    if (layer && layer->CountActions() > 0) {
        fPosePanel = new PF_LayoutView(1, 8, PF_Point(4, 4), kFollow);
        for (int i = 0; i < layer->CountActions() && i < kMaxPoses; ++i) {
            const PF_String name = layer->ActionName(i);
            // Only an action that lasts a single frame is a pose to be mixed in by an amount; a
            // longer one is an animation and is passed over.
            if (layer->PoseDuration(name.Buffer()) != 1) {
                std::printf("Balloon: \"%s\": Pose \"%s\" - duration != 1! Skipping.\n", path.Name().Buffer(),
                            name.Buffer());
                continue;
            }
            // The amounts are stored as tab-separated names and numbers: a tab
            // in a name would shift every amount after it to the wrong pose.
            if (std::strchr(name.Buffer(), '\t')) {
                std::printf("Balloon: \"%s\": Pose \"%s\" - name holds a tab! Skipping.\n", path.Name().Buffer(),
                            name.Buffer());
                continue;
            }
            // Counts the poses kept, not the actions looked at: when action 0 is skipped, action 1
            // becomes pose 0 and sends kFirstPoseSlider and kFirstPoseField. The messages thus
            // stay indexes into the lists. The loop looks at no more than kMaxPoses actions, so k
            // stays inside both message ranges.
            const int k = CountPoses();
            fPosePanel->PushV(ALIGN_LEFT, 0);
            fPosePanel->AddChild(new PF_StaticText(PoseLabel(name).Buffer(), TEXT_LEFT, kFollow));
            PF_Slider* slider = nullptr;
            PF_TextControl* field = nullptr;
            fPosePanel->PushH(ALIGN_CENTER, 8);
            AddSliderRow(fPosePanel, 130, 0, 100, kFirstPoseSlider + k, kFirstPoseField + k, &slider, &field);
            fPosePanel->Pop();
            fPosePanel->Pop();
            fPosePanel->AddPadding(2);
            field->SetValue("0", false, false);
            fPoseNames.push_back(name);
            fPoseSliders.push_back(slider);
            fPoseFields.push_back(field);
        }
        // Laid out before it is handed to the scroller, so that the scroll bars are worked out
        // from its final size.
        fPosePanel->DoLayout();
        fPoseScroller->fScrolledView = fPosePanel;
        fPoseScroller->fClipView->AddChild(fPosePanel);
    }
    fPoseScroller->UpdateScrollbars();
    fPoseScroller->RedrawWidget();
}

PF_String TextOptionsView::BalloonPoseSettingsString() const
{
    // Name and amount alternate, each followed by a tab: two poses give "Hook
    // In\t40\tStraight\t0\t". PutIntoControls looks the amounts up by name in this form. Without
    // poses the text is empty.
    PF_String poses;
    for (int k = 0; k < CountPoses(); ++k) {
        poses += fPoseNames[static_cast<size_t>(k)];
        poses += '\t';
        poses += Format(fPoseSliders[static_cast<size_t>(k)]->Value());
        poses += '\t';
    }
    return poses;
}

void TextOptionsView::ChooseBalloon(int what)
{
    // Copied before UpdateData overwrites the record with the balloon now checked.
    const PF_String before = ZavoGlobals::InsertText.BalloonStyle;
    const int index = what - kNoBalloon - 1;
    // Choosing none gives index -1 and never counts as the same, so the old pose controls are
    // removed. The upper bound needs no test, since the caller lets through only messages of
    // existing rows.
    const bool same = index >= 0 && fBalloons[static_cast<size_t>(index)].path.BaseName() == before;
    UpdateControls();
    // Brings the new balloon into the record, from which InitPoseControls takes it. The pose text
    // read along with it still describes the old sliders and is replaced once the new ones exist.
    UpdateData(true);
    // Choosing the same balloon again keeps its amounts; another one starts with all of them at 0.
    if (!same) {
        InitPoseControls();
        ZavoGlobals::InsertText.BalloonPoses = BalloonPoseSettingsString();
    }
    UpdatePreview();
}

void TextOptionsView::MovePoseSlider(int k)
{
    fPoseFields[static_cast<size_t>(k)]->SetValue(Format(fPoseSliders[static_cast<size_t>(k)]->Value()).Buffer(),
                                                  true, false);
    // The pose text is built anew from all sliders, as it is one string for the whole balloon.
    ZavoGlobals::InsertText.BalloonPoses = BalloonPoseSettingsString();
    UpdatePreview();
}

void TextOptionsView::TypePoseField(int k)
{
    PF_TextControl* field = fPoseFields[static_cast<size_t>(k)];
    int amount = 0;
    if (!Scan(field->Value(), &amount))
        amount = 0;
    const int kept = std::clamp(amount, 0, 100);
    // The second scan tells an unreadable entry from a typed 0: both give the amount 0, but only
    // the unreadable text has to be replaced. "150" becomes 100 and "abc" becomes 0, while "40" is
    // left as typed.
    if (kept != amount || !Scan(field->Value(), &amount))
        field->SetValue(Format(kept).Buffer(), true, false);
    // The slider has to move before the preview is updated, because the amounts are read from the
    // sliders.
    fPoseSliders[static_cast<size_t>(k)]->SetValue(kept, true, false);
    UpdatePreview();
}

// --- Messages ---

void TextOptionsView::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    switch (what) {
    case PF_MessageId::kWindowActivation:
        WindowActivation(message);
        return;
    case PF_MessageId::kMenuCommand:
        MenuCommand(message);
        return;
    case PF_MessageId::kPopupMenuOpening:
    case PF_MessageId::kPopupMenuClosed:
        PopupNotice(message, what == PF_MessageId::kPopupMenuOpening);
        return;
    case ZavoMessageId::kStylesChanged:
        StylesChanged(message);
        return;
    // The buttons are handled here first, so that the preview is gone before the window acts on
    // the message.
    case kOK:
    case kCancel:
        EndDialog(message, what == kOK);
        return;
    default:
        break;
    }
    // The flag is set only while the message is handled and then gets its former value back, not
    // false, so that a message handled inside another does not end the outer one's state.
    // WindowIsKey reads it: during a popup choice the preview goes on even when the window is not
    // reported as key.
    const bool outer = fHandlingPopupChoice;
    fHandlingPopupChoice = outer || IsPopupChoice(what);
    const bool handled = HandleControlMessage(what, message);
    fHandlingPopupChoice = outer;
    if (!handled)
        PF_LayoutView::HandleMessage(message);
}

bool TextOptionsView::IsPopupChoice(int what) const
{
    // The balloon bound is inclusive because the row for none comes first: with five balloons the
    // messages run from kNoBalloon to kNoBalloon + 5. One range covers both style menus.
    return (what >= kNoBalloon && what <= kNoBalloon + static_cast<int>(fBalloons.size())) ||
           (what >= kNoStyle1 && what < kNoStyle2 + 100) || (what >= kJustifyLeft && what <= kJustifyLeft + 2);
}

bool TextOptionsView::HandleControlMessage(int what, PF_Message*)
{
    // Messages that carry an index are sorted out by range before the switch, which handles the
    // single controls.
    if (what >= kNoBalloon && what <= kNoBalloon + static_cast<int>(fBalloons.size())) {
        ChooseBalloon(what);
        return true;
    }
    if (what >= kFirstPoseSlider && what < kFirstPoseSlider + kMaxPoses) {
        // A message for a pose the present balloon does not have is taken but does nothing, so the
        // lists are never read past their end.
        if (what - kFirstPoseSlider < CountPoses())
            MovePoseSlider(what - kFirstPoseSlider);
        return true;
    }
    if (what >= kFirstPoseField && what < kFirstPoseField + kMaxPoses) {
        if (what - kFirstPoseField < CountPoses())
            TypePoseField(what - kFirstPoseField);
        return true;
    }
    if (what >= kNoStyle1 && what < kNoStyle2 + 100) {
        ChooseStyle(what);
        return true;
    }
    switch (what) {
    case kFill:
    case kStroke:
        ToggleFillOrStroke(what == kFill);
        return true;
    case kText:
    case kBalloonFill:
    case kBalloonStroke:
        // The list reports a selection made by SelectFont as well; reading the controls at that
        // point would put half-shown values into the record.
        if (fBuilt && !fSelectingFont) {
            UpdateControls();
            UpdatePreview();
        }
        return true;
    // Only adjusts the boxes; the preview does not depend on whether a layer or shapes are made in
    // the end.
    case kMakeLayer:
        ToggleMakeLayer();
        return true;
    case kFillColour:
    case kStrokeColour:
    case kBalloonFillColour:
    case kBalloonStrokeColour:
    case kBalloonSizeSlider:
    case kProportional:
    case kScaleSlider:
    case kLeadingSlider:
    case kKerningSlider:
    case kFlipVertical:
    case kFlipHorizontal:
    case kJustifyLeft:
    case kJustifyLeft + 1:
    case kJustifyLeft + 2:
        UpdatePreview();
        return true;
    case kWidth:
    case kBalloonWidth:
        TypeWidth(what);
        return true;
    case kScaleField:
        // The last number before the target stands in for an unreadable entry: an empty scale
        // field gives 10, an empty balloon size 20, and leading and kerning give 0.
        TypeInteger(fScaleField, fScaleSlider, 10, 500, 10, &ZavoGlobals::InsertText.TextSize);
        return true;
    case kBalloonSizeField:
        TypeInteger(fBalloonSizeField, fBalloonSizeSlider, 20, 500, 20, &ZavoGlobals::InsertText.BalloonSize);
        return true;
    case kLeadingField:
        TypeInteger(fLeadingField, fLeadingSlider, -500, 500, 0, &ZavoGlobals::InsertText.Leading);
        return true;
    case kKerningField:
        TypeInteger(fKerningField, fKerningSlider, -200, 200, 0, &ZavoGlobals::InsertText.Kerning);
        return true;
    case kFontSearch:
        // The filter only changes which rows show. When it leaves none selected, ReadControlsInto
        // keeps the font name chosen before.
        fFontList->Table()->SetFilterString(fFontSearch->Value());
        return true;
    default:
        return false;
    }
}

void TextOptionsView::ChooseStyle(int what)
{
    // The two menus use separate message ranges with the first below the second, so the message
    // alone tells which menu was used.
    const bool first = what < kNoStyle2;
    const PF_String key = StyleKeyOfItem(what, first ? kNoStyle1 : kNoStyle2);
    (first ? ZavoGlobals::InsertText.InheritedStyle1 : ZavoGlobals::InsertText.InheritedStyle2) = key;
    UpdatePreview();
}

void TextOptionsView::TypeWidth(int what)
{
    // ReadWidth gives the fraction of the frame height that the record holds, and corrects the
    // field by itself.
    const float fraction = ReadWidth(what == kWidth ? fWidth : fBalloonWidth);
    (what == kWidth ? ZavoGlobals::InsertText.LineWidth : ZavoGlobals::InsertText.BalloonLineWidth) = fraction;
    UpdatePreview();
}

// An unreadable or out-of-range entry is replaced by the limit or the
// default and shown back in the field.
void TextOptionsView::TypeInteger(PF_TextControl* field, PF_Slider* slider, int low, int high, int unreadable,
                                  int* target)
{
    int value = 0;
    const bool readable = Scan(field->Value(), &value);
    // For the scale field "900" gives 500 and "3" gives 10, each shown back in the field.
    const int kept = readable ? std::clamp(value, low, high) : unreadable;
    if (!readable || kept != value)
        field->SetValue(Format(kept).Buffer(), true, false);
    *target = kept;
    // Has to come before UpdatePreview: reading the controls takes the number from the slider and
    // rewrites the field from it, so with the slider left behind the typed number would be lost.
    slider->SetValue(kept, true, false);
    UpdatePreview();
}

// A text always has a fill or a stroke.
void TextOptionsView::ToggleFillOrStroke(bool fillToggled)
{
    // Clearing the last of the two checks the other one: with Stroke off, unchecking Fill turns
    // Stroke on.
    if (!fFillBox->Value() && !fStrokeBox->Value())
        (fillToggled ? fStrokeBox : fFillBox)->SetValue(true, true, false);
    UpdateControls();
    UpdatePreview();
}

// A text layer always holds one shape.
void TextOptionsView::ToggleMakeLayer()
{
    if (fLayerMode || !fMakeLayerBox)
        return;
    // Unchecking "Create text layer" leaves "Create one shape" checked but lets the user change it
    // again.
    if (fMakeLayerBox->Value())
        fOneShapeBox->SetValue(true, true, false);
    fOneShapeBox->Enable(!fMakeLayerBox->Value());
}

// Renamed styles keep being chosen under their new names; deleted ones fall
// back to none.
void TextOptionsView::StylesChanged(PF_Message* message)
{
    // The notice may be about another open document, whose styles have nothing to do with this
    // text.
    if (fBusy || !fDoc || message->GetPtr("ZavoDoc") != fDoc)
        return;
    const PF_String oldName = message->GetString("OldName");
    // An empty name stands for no style: naming a style that had none renames
    // nothing a text inherits.
    const bool renamed = message->HasKey("OldName") && message->HasKey("NewName") && !oldName.IsEmpty();
    const PF_String newName = message->GetString("NewName");
    // Each of these can become the shared record again, through an undo, a resumed window or a
    // return to the window. A name left stale in one of them would come back later.
    InsertTextParams* records[] = {&ZavoGlobals::InsertText, &fStoredParams, &fCurrentParams, &fDetachParams,
                                   &fMenuCommandParams};
    for (InsertTextParams* record : records) {
        for (PF_String* name : {&record->InheritedStyle1, &record->InheritedStyle2}) {
            if (renamed && *name == oldName)
                *name = newName;
            // Tested after the renaming, so a renamed style is looked up by its new name and kept,
            // and only a name the document no longer finds is cleared.
            if (!name->IsEmpty() && !fDoc->Style(name->Buffer()))
                *name = "";
        }
    }
    // The choices are taken from the menus before FillStyleMenus runs, because that replaces the
    // keys the items stand for and checks none in both menus.
    PF_String chosen[2];
    PF_PopupMenu* popups[] = {fStyle1, fStyle2};
    const int nones[] = {kNoStyle1, kNoStyle2};
    for (int i = 0; i < 2; ++i) {
        chosen[i] = CheckedStyleKey(popups[i], nones[i]);
        if (renamed && chosen[i] == oldName)
            chosen[i] = newName;
        if (!chosen[i].IsEmpty() && !fDoc->Style(chosen[i].Buffer()))
            chosen[i] = "";
    }
    FillStyleMenus();
    // Checks the kept choices again before the preview is updated, which reads them from the
    // menus.
    CheckStyle(fStyle1, kNoStyle1, chosen[0]);
    CheckStyle(fStyle2, kNoStyle2, chosen[1]);
    UpdatePreview();
}

// --- The preview ---

PF_Wnd* TextOptionsView::ViewWindow() const
{
    // Null while the view is not in a window.
    const PF_Layer* layer = PF_View::Layer();
    return layer ? layer->Window() : nullptr;
}

bool TextOptionsView::WindowIsKey() const
{
    PF_Wnd* window = ViewWindow();
    // A view without a window never counts as key, not even during a popup choice.
    return window && (window->IsKeyWindow() || fHandlingPopupChoice);
}

void TextOptionsView::SendToMainWindow(int what) const
{
    PF_Wnd* main = PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr;
    if (!main)
        return;
    // The message is handled at once, before this returns, so it can live on the stack.
    PF_Message message(what);
    main->HandleMessage(&message);
}

namespace {

MainLayer* MainWindowLayer()
{
    // Null when there is no application or main window, or when the main window is of another
    // kind; a dynamic_cast of a null pointer gives null again.
    auto* window = dynamic_cast<ZavoWnd*>(PF_App::gApp ? PF_App::gApp->MainWnd() : nullptr);
    return window ? window->fMainLayer : nullptr;
}

}  // namespace

// The snapshot that takes the preview layer back rebuilds the layers beside
// it: the main window's soundtrack stops first, as it does before an undo.
void TextOptionsView::StopMainSoundtrack() const
{
    if (MainLayer* layer = MainWindowLayer())
        layer->StopSoundtrackOutput();
}

void TextOptionsView::RememberMainTool()
{
    const MainLayer* layer = MainWindowLayer();
    // The tool is kept by name, not by pointer. An empty name means there is nothing to give back.
    fToolBeforePreview = layer && layer->fCurTool ? layer->fCurTool->fTableName : PF_String();
}

void TextOptionsView::GiveBackMainTool()
{
    MainLayer* layer = MainWindowLayer();
    if (fToolBeforePreview.IsEmpty() || !layer)
        return;
    // The main window first learns of the layer that is current again, and the tool is activated
    // after that, so that its own reaction to the change cannot replace it.
    SendToMainWindow(AppMessage::kCurrentLayerChanged);
    layer->ActivateToolByName(fToolBeforePreview.Buffer());
    // Cleared so that a later undo without a new preview does not switch tools under the user.
    fToolBeforePreview = "";
}

void TextOptionsView::Suspend()
{
    if (fPreviewSuspended)
        return;
    // Set before the undo, so that an UpdatePreview reached through the messages it sends returns
    // without making a new preview layer.
    fPreviewSuspended = true;
    UndoPreview();
}

// The view's window takes the record as last read and shows it again.
void TextOptionsView::ResumeInWindow()
{
    // Suspending put the stored record back, so the settings last read have to be restored before
    // the controls show them.
    ZavoGlobals::InsertText = fCurrentParams;
    UpdateData(false);
    if (PF_Wnd* window = ViewWindow())
        window->BringToFront();
    // Cleared only now: UpdateData above calls UpdatePreview too, but that one only reads the
    // controls. The preview thus starts once, after the window has come to the front and can count
    // as key.
    fPreviewSuspended = false;
    UpdatePreview();
}

void TextOptionsView::UpdatePreview()
{
    // The controls are read in any case, so the record follows them even while the preview is
    // suspended or the window is not key.
    UpdateData(true);
    if (fPreviewSuspended || !fDoc || !WindowIsKey())
        return;
    // Asks whether a layer was ever taken on, not whether it is still there; otherwise a preview
    // layer that was deleted would be made again at the next change.
    if (!fPreviewLayer.Holds())
        CreatePreviewLayer();
    // A layer deleted while the dialog runs is previewed no more.
    if (TextLayer* layer = PreviewLayer()) {
        // An edited layer exists from the start, so its snapshot is taken just before the first
        // change to it. For a new text CreatePreviewLayer has done that already.
        if (fEditsExistingLayer && !fPreviewStarted)
            StartPreview(layer);
        layer->SetTextParams(&ZavoGlobals::InsertText);
    }
    SendToMainWindow(AppMessage::kRedrawViews);
}

TextLayer* TextOptionsView::PreviewLayer() const
{
    ZavoLayer* layer = fPreviewLayer.Get();
    // The type is tested before the static_cast; a layer of another type counts as none.
    return layer && layer->LayerType() == kTextLayerType ? static_cast<TextLayer*>(layer) : nullptr;
}

// The new layer goes into a snapshot of the current layer's group, takes no
// undo step and joins no layer comp.
void TextOptionsView::CreatePreviewLayer()
{
    // The snapshot has to be taken before the layer is added, or cancelling the preview would
    // leave the layer in the document. The parent is used because the new layer is put in beside
    // the current one.
    if (!fPreviewStarted) {
        ZavoLayer* current = fDoc->SelLayer();
        StartPreview(current ? current->Parent() : nullptr);
    }
    GroupLayer* root = fDoc->Root();
    // The former value is put back below, before the early return, so a failed creation does not
    // leave the switch on.
    const bool wasSkipping = root->fNoLayerCompAutoAdd;
    root->fNoLayerCompAutoAdd = true;
    ScriptInterface script(fDoc, nullptr);
    auto* layer = dynamic_cast<TextLayer*>(script.CreateNewLayer(kTextLayerType, false));
    if (layer) {
        // The tool is noted before the new layer becomes current, since that can change the main
        // window's tool.
        RememberMainTool();
        fPreviewLayer = HeldLayer(fDoc, layer);
        layer->SetDoc(fDoc);
        layer->SetTextParams(&ZavoGlobals::InsertText);
        fDoc->SetSelLayer(layer, false, true);
    }
    root->fNoLayerCompAutoAdd = wasSkipping;
    if (!layer)
        return;
    PF_Layer* holder = PF_View::Layer();
    // Noted before the main window handles the messages below, because these can move the focus
    // away from the text entry. It is given back at the end, so that the user can go on typing
    // while the layer appears.
    const bool typing = holder && holder->FocusView() == fTextEntry;
    SendToMainWindow(AppMessage::kCurrentLayerChanged);
    SendToMainWindow(AppMessage::kRefreshPanels);
    SendToMainWindow(AppMessage::kRedrawViews);
    // Makes the preview layer current once more, whatever the main window selected while it
    // handled the messages.
    fDoc->SetSelLayer(layer, false, true);
    PF_Message changed(AppMessage::kCurrentLayerChanged);
    // Goes straight to the base class, past this view's own handler.
    PF_LayoutView::HandleMessage(&changed);
    if (typing && holder && holder->FocusView() != fTextEntry)
        holder->SetFocus(fTextEntry);
}

// The document shows as changed while the preview runs; taken back, the
// preview leaves the mark as it found it.
void TextOptionsView::StartPreview(ZavoLayer* layer)
{
    // Read before SetDirty changes it; UndoPreview needs the old state to tell whether the
    // document was clean.
    fDirtyBeforePreview = fDoc->fDirty;
    fDoc->SetDirty();
    fDoc->BeginPreviewingChanges(layer);
    fPreviewStarted = true;
}

void TextOptionsView::UndoPreview()
{
    // Keeps UpdateData from touching the record until the whole undo is done; each way out has to
    // clear the flag again.
    fBusy = true;
    // Happens even when no preview was running, so leaving the dialog always leaves the stored
    // settings: those from the opening, or those last kept by StoreGlobals.
    ZavoGlobals::InsertText = fStoredParams;
    if (!fDoc) {
        fBusy = false;
        return;
    }
    // Has to happen while the previewed layer is still at hand, before CancelPreview puts the
    // snapshot back.
    if (fPreviewStarted) {
        // The edited layer's cached picture shows the previewed text.
        if (TextLayer* layer = fEditsExistingLayer ? PreviewLayer() : nullptr)
            layer->FreeCachedImage();
        RestoreSelection();
    }
    if (fPreviewLayer.Holds() || fPreviewStarted) {
        if (!fEditsExistingLayer && fPreviewLayer.Holds()) {
            // The preview's own layer goes away with the snapshot, so the hold on it is given up
            // before CancelPreview. An edited layer stays held, since it will be previewed again.
            fPreviewLayer = HeldLayer();
            StopMainSoundtrack();
        }
        // Worked out before fPreviewStarted is reset. A document changed before the preview keeps
        // its mark; one that was clean is marked clean again after the cancelling.
        const bool wasClean = fPreviewStarted && !fDirtyBeforePreview;
        fPreviewStarted = false;
        fDoc->CancelPreview(true);
        if (wasClean)
            fDoc->fDirty = false;
        SendToMainWindow(AppMessage::kRefreshPanels);
        // Comes after the cancelling, when the layer that was current before the preview is back
        // and the tool fits it again.
        GiveBackMainTool();
    }
    SendToMainWindow(AppMessage::kRedrawViews);
    fBusy = false;
}

// The snapshot goes back with the layers it held; the selection is put on
// the layers that are still there, the other selected layers first and the
// current one last, so that it stays current.
void TextOptionsView::RestoreSelection()
{
    ZavoLayer* current = fDoc->SelLayer();
    std::vector<ZavoLayer*> others;
    const int count = fDoc->CountSelectedLayers(nullptr);
    // With a single selected layer there are no others to collect, and the loop is not entered.
    for (int i = 0; count > 1 && i < count; ++i)
        if (ZavoLayer* layer = fDoc->SelectedLayer(i); layer != current)
            others.push_back(layer);
    bool selected = false;
    // The first valid layer starts a new selection and the later ones are added to it. With A and
    // B selected and C current, A is set alone, B is added, and C is added last and becomes
    // current.
    for (ZavoLayer* layer : others) {
        if (fDoc->IsLayerValid(layer)) {
            fDoc->SetSelLayer(layer, selected, false);
            selected = true;
        }
    }
    if (current && current != fDoc->SelLayer() && fDoc->IsLayerValid(current))
        fDoc->SetSelLayer(current, selected, false);
}

void TextOptionsView::AttachedToWindow()
{
    // Entering a window for the first time needs nothing here; the dialog fills the controls
    // through UpdateData.
    if (!fDetached)
        return;
    fCurrentParams = fDetachParams;
    ZavoGlobals::InsertText = fCurrentParams;
    // Cleared before UpdateData, which reads the controls again: with the flag still set,
    // ReadControls would answer with the saved record. From here the steps are those of
    // ResumeInWindow.
    fDetached = false;
    UpdateData(false);
    if (PF_Wnd* window = ViewWindow())
        window->BringToFront();
    fPreviewSuspended = false;
    UpdatePreview();
}

void TextOptionsView::DetachedFromWindow()
{
    // The settings are saved before Suspend, which puts the stored record back in place of the
    // shared one. From the next line on, ReadControls answers with this copy.
    fDetachParams = fCurrentParams;
    fDetached = true;
    Suspend();
    PF_LayoutView::DetachedFromWindow();  // its controls leave too, their tips with them
}

void TextOptionsView::WindowActivation(PF_Message* message)
{
    // Opening one of the view's own popups can take the activation from its window. The preview
    // stays then, so that it does not vanish and return with each use of a menu.
    if (fOwnPopupOpen)
        return;
    const bool activate = message->HasKey("Activate") && message->GetBool("Activate");
    // Remembered at the first notice that finds a window, so that later notices about it are
    // recognised even while the view is detached and ViewWindow gives null.
    if (!fWindow)
        fWindow = ViewWindow();
    if (!fWindow || message->GetPtr("Window") != fWindow)
        return;
    // Activation resumes the preview only while the view is in the window; otherwise the notice
    // falls through and takes a running preview back.
    if (activate && ViewWindow()) {
        ResumeInWindow();
        return;
    }
    if (fPreviewLayer.Holds() || fPreviewStarted)
        Suspend();
}

// A menu command never runs on a previewed document: the preview goes before
// it and, while the view is detached, comes back after it.
void TextOptionsView::MenuCommand(PF_Message* message)
{
    if (!message->HasKey("Completed"))
        return;
    if (fDetached && message->GetBool("Completed") && WindowIsKey()) {
        fCurrentParams = fMenuCommandParams;
        ResumeInWindow();
        return;
    }
    // Saved before the preview goes. When the view is in its window, the notice after the command
    // gets here too; the preview is suspended by then and the second call changes nothing.
    fMenuCommandParams = fCurrentParams;
    Suspend();
}

void TextOptionsView::PopupNotice(PF_Message* message, bool opening)
{
    if (!message->HasKey("PF_PopupMenu"))
        return;
    const void* popup = message->GetPtr("PF_PopupMenu");
    // Closing clears the flag whichever popup it was, and so does the opening of a popup that is
    // not one of these four.
    fOwnPopupOpen = opening && (popup == fJustification || popup == fBalloonPopup || popup == fStyle1 ||
                                popup == fStyle2);
}

void TextOptionsView::EndDialog(PF_Message* message, bool ok)
{
    if (ok) {
        // The order is needed: pending entries are checked, the controls are read, and the result
        // is stored before Suspend. Suspend puts the stored record back, which after OK holds the
        // chosen settings and after Cancel the ones stored before.
        ValidateData();
        UpdateData(true);
        StoreGlobals();
    }
    Suspend();
    // The window gets the message only now, with the document already free of the preview, so a
    // caller that makes the text after OK works on the real layers.
    if (PF_Layer* holder = PF_View::Layer())
        holder->HandleMessage(message);
    SendToMainWindow(AppMessage::kCurrentLayerChanged);
}
