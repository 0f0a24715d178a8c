// The text options: typed numbers kept to their ranges and shown back, the
// fill and stroke that never both go, the text layer that is one shape, the
// balloon names files, and the live preview in the insert-text dialog that
// comes and goes with the dialog's window and leaves no trace.
#include "textoptionsview.h"
#include "pf_messageids.h"
#include "wordballoonfolders.h"

#include "genericprogress.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_font.h"
#include "pf_menu.h"
#include "pf_contentview_qt.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_nativetextfield_qt.h"
#include "pf_notificationcenter.h"
#include "pf_pathlist.h"
#include "pf_popupmenu.h"
#include "pf_screen.h"
#include "pf_slider.h"
#include "pf_textcontrol.h"
#include "pf_wordballoon.h"
#include "scriptinterface.h"
#include "textdlog.h"
#include "textoptionspage.h"
#include "textlayer.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavorenderdocument.h"
#include "zavoview.h"
#include "zavowndlifecycletest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Drives a text options view that stands in no window, on a document 480 pixels high. Widths are
// stored as fractions of that height, so 2.5 pixels are 2.5 / 480 in the record. The view works on
// the global ZavoGlobals::InsertText, which the tests set before and read after.
class TextOptionsViewTest : public ZavoWndLifeTest {
protected:
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
    }
    void TearDown() override
    {
        // The view goes before the document it was given a bare pointer to.
        fView.reset();
        fDoc.reset();
        ZavoWndLifeTest::TearDown();
    }
    // Makes a new view in the wanted mode and fills its controls from the record. It destroys the
    // view before it, so references from an earlier call are dead afterwards, and values meant for
    // the new view must be put in the record when no older view is left to put its own record
    // back.
    TextOptionsView& View(bool layerMode = false, bool forceNewLayer = false)
    {
        fView.reset();  // which puts back the record it found
        // The null layer means that no existing text layer is edited; tests that edit one make
        // their view themselves.
        fView = std::make_unique<TextOptionsView>(fDoc.get(), nullptr, layerMode, forceNewLayer);
        fView->UpdateData(false);
        return *fView;
    }
    // Stands in for a user's typing: the text is put into the field, then the view gets the
    // message that belongs to the field. The view's reaction, such as keeping a number to its
    // range, comes from HandleMessage.
    static void Type(TextOptionsView& view, PF_TextControl* field, const char* text, int message)
    {
        field->SetValue(text, false, false);
        PF_Message typed(message);
        view.HandleMessage(&typed);
    }
    // Turns the box over from whatever state it is in, then sends its message. A test that wants a
    // certain state has to compare first, or it may switch the box the wrong way.
    static void Click(TextOptionsView& view, PF_CheckBox* box, int message)
    {
        box->SetValue(!box->Value(), false, false);
        PF_Message clicked(message);
        view.HandleMessage(&clicked);
    }
    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<TextOptionsView> fView;
};

TEST_F(TextOptionsViewTest, AWidthIsKeptBetweenAQuarterAndTwoHundredFiftySixPixels)
{
    // A text read as a number within the range stays as typed: " 7 " and "12abc" are left alone,
    // and "1,5" counts as 1 up to the comma. The field is rewritten when the number has to be
    // moved: "0x10" reads as 0 and becomes 0.25, "1e400" and "inf" become 256, while "nan" goes to
    // the lower end.
    const struct {
        const char* typed;
        const char* shown;
        float pixels;
    } kCases[] = {{"0.1", "0.25", 0.25f}, {"300", "256", 256.0f}, {"", "0.25", 0.25f},
                  {"abc", "0.25", 0.25f}, {"2.5", "2.5", 2.5f},   {"-4", "0.25", 0.25f},
                  {"1e400", "256", 256.0f}, {"1e-400", "0.25", 0.25f},
                  {" 7 ", " 7 ", 7.0f},      {"+", "0.25", 0.25f},     {"-", "0.25", 0.25f},
                  {"+-5", "0.25", 0.25f},  {"-1e400", "0.25", 0.25f}, {"inf", "256", 256.0f},
                  {"nan", "0.25", 0.25f},  {"0x10", "0.25", 0.25f}, {"1,5", "1,5", 1.0f},
                  {"12abc", "12abc", 12.0f}};
    TextOptionsView& view = View();
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed);
        Type(view, view.WidthField(), entry.typed, TextOptionsView::kWidth);
        EXPECT_STREQ(view.WidthField()->Value(), entry.shown);
        // The record holds the width as a part of the frame height: 256 pixels are 256 / 480,
        // about 0.533.
        EXPECT_FLOAT_EQ(ZavoGlobals::InsertText.LineWidth, entry.pixels / 480.0f);
    }
    // A stored third of the frame height shows in pixels, to hundredths.
    ZavoGlobals::InsertText.LineWidth = 1.0f / 3.0f;
    // Fills the controls from the record again: a third of 480 is 160, shown without decimals
    // although a float third is not exact.
    view.UpdateData(false);
    EXPECT_STREQ(view.WidthField()->Value(), "160");
}

TEST_F(TextOptionsViewTest, TypedPercentagesAreKeptToTheirRangesAndShownBack)
{
    TextOptionsView& view = View();
    // Scale runs from 10 to 500 and leading from -500 to 500. Unlike the width, these fields are
    // rewritten with the number that was read, so " 7 " shows as 7 and "12abc" as 12. Text without
    // a number counts as 0, which the scale then lifts to 10.
    const struct {
        bool scale;  // else leading
        const char* typed;
        const char* shown;
        int value;
    } kCases[] = {
        {true, "x", "10", 10},    {true, "600", "500", 500}, {true, "5", "10", 10},   {true, "250", "250", 250},
        {false, "q", "0", 0},     {false, "-600", "-500", -500}, {false, "40", "40", 40},
        {true, "1e400", "500", 500}, {false, "-1e400", "-500", -500}, {false, "1e-400", "0", 0},
        {true, "inf", "500", 500},   {false, "-inf", "-500", -500}, {false, "nan", "0", 0},  {false, "+-5", "0", 0},
        {false, "0x10", "0", 0},     {false, "12abc", "12", 12},    {false, " 7 ", "7", 7},  {false, "1,5", "1", 1},
        {false, "+", "0", 0},        {false, "-", "0", 0},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed);
        PF_TextControl* field = entry.scale ? view.ScaleField() : view.LeadingField();
        Type(view, field, entry.typed, entry.scale ? TextOptionsView::kScaleField : TextOptionsView::kLeadingField);
        EXPECT_STREQ(field->Value(), entry.shown);
        // The record is checked straight after the message, without UpdateData(true): typing alone
        // already stores the number.
        EXPECT_EQ(entry.scale ? ZavoGlobals::InsertText.TextSize : ZavoGlobals::InsertText.Leading, entry.value);
        // The scale also has a slider, which must follow the field to the same limited number: 600
        // typed leaves both at 500.
        if (entry.scale) {
            EXPECT_EQ(view.ScaleSlider()->Value(), entry.value);
        }
    }
}

TEST_F(TextOptionsViewTest, ATextAlwaysKeepsAFillOrAStroke)
{
    // Switching off the last of the two switches the other on: fill alone, with Fill clicked, ends
    // as stroke alone. With both on, a click takes just the clicked one away, and with one on,
    // clicking the other adds it.
    const struct {
        bool fill, stroke;
        bool clickFill;  // else Stroke
        bool fillAfter, strokeAfter;
    } kCases[] = {
        {true, false, true, false, true},
        {false, true, false, true, false},
        {true, true, true, false, true},
        {false, true, true, true, true},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::to_string(entry.fill) + std::to_string(entry.stroke) + std::to_string(entry.clickFill));
        fView.reset();  // which puts back the record it found
        // Set after the reset above. With a view still alive, View() would destroy it first, and
        // its end would put the older record over these values.
        ZavoGlobals::InsertText.Fill = entry.fill;
        ZavoGlobals::InsertText.Stroke = entry.stroke;
        TextOptionsView& view = View();
        Click(view, entry.clickFill ? view.FillBox() : view.StrokeBox(),
              entry.clickFill ? TextOptionsView::kFill : TextOptionsView::kStroke);
        EXPECT_EQ(view.FillBox()->Value(), entry.fillAfter);
        EXPECT_EQ(view.StrokeBox()->Value(), entry.strokeAfter);
        // A width means something for a stroke alone, so its field is enabled exactly when the
        // stroke is on after the click.
        EXPECT_EQ(view.WidthField()->IsEnabled(), entry.strokeAfter);
    }
}

TEST_F(TextOptionsViewTest, ATextLayerIsAlwaysOneShape)
{
    // Both start false, so that a true OneFill at the end can come from nothing but the click on
    // the layer box.
    ZavoGlobals::InsertText.OneFill = false;
    ZavoGlobals::InsertText.MakeLayer = false;
    TextOptionsView& view = View();
    // The first click turns the layer box on, which ticks "one shape" and locks it. The second
    // turns it off again: the lock goes, but the tick stays, since the earlier state is not
    // brought back.
    Click(view, view.MakeLayerBox(), TextOptionsView::kMakeLayer);
    EXPECT_TRUE(view.OneShapeBox()->Value());
    EXPECT_FALSE(view.OneShapeBox()->IsEnabled());
    Click(view, view.MakeLayerBox(), TextOptionsView::kMakeLayer);
    EXPECT_TRUE(view.OneShapeBox()->Value());
    EXPECT_TRUE(view.OneShapeBox()->IsEnabled());
    // Writes the controls into the record, which now holds the tick that the layer box left
    // behind: OneFill true with MakeLayer false.
    view.UpdateData(true);
    EXPECT_TRUE(ZavoGlobals::InsertText.OneFill);
    EXPECT_FALSE(ZavoGlobals::InsertText.MakeLayer);
    // Forced: both shown checked and fixed. Layer mode: no such row, both true.
    TextOptionsView& forced = View(false, true);
    EXPECT_TRUE(forced.MakeLayerBox()->Value());
    EXPECT_FALSE(forced.MakeLayerBox()->IsEnabled());
    TextOptionsView& layerMode = View(true, false);
    // A row that the mode leaves out is reported as a null pointer, so callers have to know the
    // mode before they use the box.
    EXPECT_EQ(layerMode.MakeLayerBox(), nullptr);
    // Without a box to read, the record still has to come out as a text layer of one shape.
    layerMode.UpdateData(true);
    EXPECT_TRUE(ZavoGlobals::InsertText.OneFill);
    EXPECT_TRUE(ZavoGlobals::InsertText.MakeLayer);
}

TEST_F(TextOptionsViewTest, RenamedStylesStayChosenAndDeletedOnesFallBackToNone)
{
    // Ink becomes style 0 and Paper style 1; the steps below rely on this order.
    for (const char* name : {"Ink", "Paper"}) {
        auto* style = new M_Style(0);
        style->fName = name;
        fDoc->AddStyle(style);
    }
    ZavoGlobals::InsertText.InheritedStyle1 = "Ink";
    ZavoGlobals::InsertText.InheritedStyle2 = "Paper";
    TextOptionsView& view = View();
    EXPECT_STREQ(view.Style1Popup()->Menu()->FirstCheckedLabel().Buffer(), "Ink");
    // Posts the notice that tells of a changed style list. With two names it tells of a renaming,
    // which lets the view carry its choice from the old name to the new; without them, a chosen
    // name that is no longer in the document falls back to none.
    const auto notify = [&](const char* oldName, const char* newName) {
        PF_Message changed(ZavoMessageId::kStylesChanged);
        changed.SetPtr("ZavoDoc", fDoc.get());
        if (oldName) {
            changed.Set("OldName", oldName);
            changed.Set("NewName", newName);
        }
        PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
    };
    // The document changes first and the notice follows, so that the view finds the new name when
    // it looks at the styles.
    fDoc->Style(0)->fName = "Ink 2";
    notify("Ink", "Ink 2");
    EXPECT_STREQ(view.Style1Popup()->Menu()->FirstCheckedLabel().Buffer(), "Ink 2");
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "Ink 2");
    // Taken while index 0 is still this style. Once removed, the style belongs to the test, and
    // the pointer frees it at the end, after the notice has gone out.
    const std::unique_ptr<M_Style> removed(fDoc->Style(0));  // the document hands it back
    fDoc->RemoveStyle(removed.get(), nullptr);
    notify(nullptr, nullptr);
    EXPECT_EQ(view.Style1Popup()->Menu()->FirstChecked(), 0) << "<None>";
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "");
    // Removing Ink moves Paper from index 1 to index 0, so the second menu has to hold on to its
    // choice by name and not by row.
    EXPECT_STREQ(view.Style2Popup()->Menu()->FirstCheckedLabel().Buffer(), "Paper");
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle2.Buffer(), "Paper");
}

// A style without a name is named: a text that inherits no style goes on
// inheriting none, in the record and in both menus.
TEST_F(TextOptionsViewTest, NamingAnUnnamedStyleLeavesATextWithoutStyleWithout)
{
    auto* style = new M_Style(0);
    fDoc->AddStyle(style);
    ZavoGlobals::InsertText.InheritedStyle1 = "";
    ZavoGlobals::InsertText.InheritedStyle2 = "";
    // The view is made before the renaming, since the point is how an open view takes the notice.
    TextOptionsView& view = View();
    // The style gets its name first; RenameStyle then carries the change to whatever refers to the
    // old one.
    style->fName = "Ink";
    fDoc->RenameStyle("", "Ink", nullptr);
    EXPECT_EQ(view.Style1Popup()->Menu()->FirstChecked(), 0) << "<None>";
    EXPECT_EQ(view.Style2Popup()->Menu()->FirstChecked(), 0) << "<None>";
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "");
    // Reading the controls back must give the same as the record did on its own, or the dialog's
    // end would choose a style that nobody picked.
    view.UpdateData(true);
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "");
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle2.Buffer(), "");
}

// A style may bear the name the first item shows for none: choosing it keeps
// it, and no style shows the none item chosen.
TEST_F(TextOptionsViewTest, AStyleNamedLikeTheNoneItemStaysChosen)
{
    auto* style = new M_Style(0);
    style->fName = "<None>";
    fDoc->AddStyle(style);
    ZavoGlobals::InsertText.InheritedStyle1 = "<None>";
    ZavoGlobals::InsertText.InheritedStyle2 = "";
    TextOptionsView& view = View();
    // Both items carry the same label, so the rows are compared: row 0 is the none item and row 1
    // the document's first style.
    EXPECT_EQ(view.Style1Popup()->Menu()->FirstChecked(), 1);
    EXPECT_EQ(view.Style2Popup()->Menu()->FirstChecked(), 0);
    view.UpdateData(true);
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "<None>");
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle2.Buffer(), "");
}

// Two styles of one name, and one without a name: whichever is chosen is the
// one the text inherits, and it shows chosen again when the record comes back.
TEST_F(TextOptionsViewTest, TheChosenStyleIsTheOneTheTextInherits)
{
    // Style 0 and style 1 share a name and style 2 has none, so a name alone does not tell which
    // style was picked.
    for (const char* name : {"Ink", "Ink", ""}) {
        auto* style = new M_Style(0);
        style->fName = name;
        fDoc->AddStyle(style);
    }
    for (int i = 0; i < fDoc->CountStyles(); ++i) {
        SCOPED_TRACE(i);
        // Each round starts from cleared choices, before the view is made that reads them.
        ZavoGlobals::InsertText.InheritedStyle1 = "";
        ZavoGlobals::InsertText.InheritedStyle2 = "";
        TextOptionsView& view = View();
        // The items for the styles are numbered in the document's order, from 20601 in the first
        // menu and from 20701 in the second. Style 2 is thus item 20603 in one and 20703 in the
        // other.
        const struct {
            PF_PopupMenu* popup;
            int item;
        } menus[] = {{view.Style1Popup(), 20601 + i}, {view.Style2Popup(), 20701 + i}};
        for (const auto& menu : menus) {
            // Does by hand what a pick from the menu does: one item stays checked, then its number
            // goes to the view as a message.
            menu.popup->Menu()->UncheckAll();
            menu.popup->Menu()->SetChecked(menu.item, true);
            PF_Message chosen(menu.item);
            view.HandleMessage(&chosen);
        }
        view.UpdateData(true);
        // The stored name is looked up in the document and must lead to the very style at index i.
        // A name still shared by styles 0 and 1 would lead to one object for both and fail in one
        // of the rounds.
        EXPECT_EQ(fDoc->Style(ZavoGlobals::InsertText.InheritedStyle1.Buffer()), fDoc->Style(i));
        EXPECT_EQ(fDoc->Style(ZavoGlobals::InsertText.InheritedStyle2.Buffer()), fDoc->Style(i));
        // The choice is copied before the view goes, because its end puts the older record back;
        // the copy is then written in and a new view has to find the same style from it.
        const InsertTextParams chosen = ZavoGlobals::InsertText;
        fView.reset();  // which puts back the record it found
        ZavoGlobals::InsertText = chosen;
        TextOptionsView& shown = View();
        // Row 0 is the none item, so style i stands in row 1 + i.
        EXPECT_EQ(shown.Style1Popup()->Menu()->FirstChecked(), 1 + i);
        EXPECT_EQ(shown.Style2Popup()->Menu()->FirstChecked(), 1 + i);
    }
}

// Editing a layer, a control the user leaves alone gives back the layer's own
// value, even one the control cannot show; a control the user changes gives
// its own.
TEST_F(TextOptionsViewTest, EditingALayerKeepsWhatTheUserLeftAlone)
{
    auto* layer = new TextLayer;
    fDoc->AddLayer(layer);
    InsertTextParams params;
    // A font that is not in the list, so the list has no row to show for it and reading the
    // controls alone would lose the name.
    params.FontName = "No Such Font Regular";
    params.LineWidth = 0.004115f;  // 1.9752 pixels, shown as 1.98
    layer->SetTextParams(&params);
    // The record is loaded from the layer before the view is made, so the view starts from the
    // layer's own values.
    ZavoGlobals::InsertText = layer->TextParams();
    // Made without View(), which passes no layer; the layer is what the untouched values come back
    // from.
    fView = std::make_unique<TextOptionsView>(fDoc.get(), layer, true, false);
    fView->UpdateData(false);
    EXPECT_STREQ(fView->WidthField()->Value(), "1.98");
    fView->UpdateData(true);
    EXPECT_STREQ(ZavoGlobals::InsertText.FontName.Buffer(), "No Such Font Regular");
    // Compared exactly on purpose. Read back from the field, 1.98 / 480 would give 0.004125 and
    // not 0.004115, so an equal value proves that the layer's own number was kept.
    EXPECT_EQ(ZavoGlobals::InsertText.LineWidth, 0.004115f);

    Type(*fView, fView->WidthField(), "3", TextOptionsView::kWidth);
    fView->UpdateData(true);
    // Once typed, the field's number counts: 3 / 480 is 0.00625.
    EXPECT_FLOAT_EQ(ZavoGlobals::InsertText.LineWidth, 3.0f / 480.0f);
}

TEST(TextOptionsViewHint, ShowsOnScreensAtLeast768Tall)
{
    // The rectangles include their last line, so the height is bottom - top + 1. From 0 to 766
    // makes 767 lines, one too few, and 0 to 767 makes 768. From 25 to 792 is again 768, which
    // shows that the top is subtracted and that the bottom alone does not decide.
    const struct {
        PF_Rect visible;
        bool hint;
    } kScreens[] = {{PF_Rect(0, 0, 1023, 766), false}, {PF_Rect(0, 0, 1023, 767), true},
                    {PF_Rect(0, 25, 1279, 792), true},  {PF_Rect(0, 25, 1279, 791), false}};
    for (const auto& screen : kScreens)
        EXPECT_EQ(TextOptionsView::HasRoomForHint(screen.visible), screen.hint) << screen.visible.bottom;
}

TEST_F(TextOptionsViewTest, StylesFilesNameTheBalloonsByKey)
{
    const std::string path = At("Styles.txt");
    // A NUL ends a name: one it empties names nothing.
    const std::string nuls("Hidden=\0Name\n\0Key=Name\n", 23);
    // The length is given by hand because the text holds NULs, at which a plain string constructor
    // would stop. sizeof counts the closing NUL as well, so 23 characters make 24; editing the
    // literal without its length stops the build here.
    static_assert(sizeof("Hidden=\0Name\n\0Key=Name\n") == 24);
    // Opened as binary so that the line ends arrive as written: CR LF, LF and a lone CR all end a
    // line, and the last line needs none. The first equals sign splits, so "Big = Loud" keeps its
    // own, and blanks belong to the key, which makes "Cloud " another key than "Cloud". Lines
    // without a key, a name or an equals sign give no entry.
    std::ofstream(path, std::ios::binary)
        << "# balloons\r\nCloud=Cloud Balloon\r\n\r\nCloud =X\n=Nameless\nEmpty=\nNoEquals\n" << nuls
        << "Shout=Big = Loud\rLast=One";
    const std::vector<BalloonStyleInfo> entries = TextOptionsView::ReadBalloonStyleInfo(PF_Path(path.c_str()));
    // The entries come in the order of the file.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Cloud", "Cloud Balloon"}, {"Cloud ", "X"}, {"Shout", "Big = Loud"}, {"Last", "One"}};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].path.Buffer(), expected[i].first);
        EXPECT_EQ(entries[i].displayName.Buffer(), expected[i].second);
    }
    // A missing file is no error: it gives an empty list.
    EXPECT_TRUE(TextOptionsView::ReadBalloonStyleInfo(PF_Path(At("missing.txt").c_str())).empty());
    const std::string fifo = At("FIFO Styles.txt");  // would wait for a writer for ever
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(TextOptionsView::ReadBalloonStyleInfo(PF_Path(fifo.c_str())).empty());
    // A file of a megabyte and more is no list of names; it is not read whole.
    const std::string huge = At("Huge Styles.txt");
    // The border lies at 1048576 bytes: a file of exactly that size is still read and gives its
    // one entry, while one byte more gives none.
    for (const off_t size : {off_t(1) << 20, (off_t(1) << 20) + 1}) {
        // The stream is a temporary and closed at the end of this statement, before truncate
        // changes the size. Growing the file fills it with zero bytes, which add no entry after
        // the first line.
        std::ofstream(huge, std::ios::binary) << "Cloud=Cloud Balloon\n";
        ASSERT_EQ(truncate(huge.c_str(), size), 0);
        EXPECT_EQ(TextOptionsView::ReadBalloonStyleInfo(PF_Path(huge.c_str())).size(), size > (1 << 20) ? 0u : 1u)
            << size;
    }
}

// A balloon document whose first layer has 120 poses, the fifth of them two
// frames long, saved as a compressed document.
namespace {

// Kept outside the tests because the folder sources are plain functions, which cannot capture a
// test's own folder. A test sets it before it installs SupportFolder.
std::string gSupportFolder;

// Puts the asked subfolder below the test's folder. The tests lay their balloons in "Word
// Balloons" there.
PF_Path SupportFolder(const char* sub)
{
    PF_Path folder(gSupportFolder.c_str());
    folder.Append(sub);
    return folder;
}

// The same for the program's own folders; a test that passes null in place of FactoryFolders has
// no use for it.
std::string gFactoryFolder;

PF_PathList* FactoryFolders(const char* kind, const char*)
{
    PF_Path folder(gFactoryFolder.c_str());
    folder.Append(kind);
    // A new list is made at each call and no pointer to it is kept here, so it passes to the
    // caller.
    auto* folders = new PF_PathList;
    folders->Add(folder.Buffer());
    return folders;
}

}  // namespace

// The program's own balloons, in its resources as it ships them, are offered
// once its folders are known, and the user's beside them.
TEST_F(TextOptionsViewTest, TheFactoryAndTheUsersBalloonsAreOffered)
{
    const PF_Path saved = ZavoGlobals::EditableFilesDir;
    ZavoGlobals::EditableFilesDir = PF_Path(At("content").c_str());
    // The program's balloons are looked for below its resources and the user's below the content
    // folder, so one document is put in each place.
    const std::string factory = std::string(PF_App::ResourcesDir().Buffer()) + "/Support/Common/Word Balloons";
    for (const std::string& folder : {factory, At("content/Word Balloons")}) {
        fs::create_directories(folder);
        ZavoDoc balloon;
        balloon.AddLayer(ZavoLayer::CreateLayer(1));
        PF_String reason;
        // Each folder gets a name of its own, so the list shows which of the two was read.
        const std::string name = folder == factory ? "/Shout.zavo" : "/Mine.zavo";
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + name).c_str(), 1, ZavoDoc::kJSONVersion, false,
                                                   &reason))
            << reason.Buffer();
    }
    // Installed before the view is made, which fills its balloon menu from the folders.
    WordBalloonFolders::Install();
    std::vector<std::string> names;
    for (const BalloonStyleInfo& balloon : View().Balloons())
        names.push_back(balloon.displayName.Buffer());
    // Sorted, so that the order in which the two folders are read does not matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mine", "Shout"}));
    // The sources are global and would otherwise serve the tests that follow; the same step ends
    // the other tests that set them.
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
    ZavoGlobals::EditableFilesDir = saved;
}

// However many balloon documents the folder holds, no balloon takes a pose
// slider's message: moving the slider keeps the balloon and its amounts.
TEST_F(TextOptionsViewTest, ACrowdedBalloonFolderLeavesThePoseSlidersTheirOwn)
{
    gSupportFolder = At("support");
    gFactoryFolder = At("factory");
    const std::string factory = At("factory/Word Balloons");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(factory);
    fs::create_directories(folder);
    {
        ZavoDoc balloon;
        ZavoLayer* layer = ZavoLayer::CreateLayer(1);
        balloon.AddLayer(layer);
        // What is set between the two ActivatePose calls goes into the pose "Wide"; the call with
        // null goes back to the layer itself. The value stands at frame 1, which makes the pose a
        // single frame long, the kind that gets a slider.
        layer->ActivatePose("Wide", true);
        layer->fRotationZ.SetValue(1, 0.5f);
        layer->ActivatePose(nullptr, true);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (factory + "/A.zavo").c_str(), 1, ZavoDoc::kJSONVersion,
                                                   false, &reason))
            << reason.Buffer();
    }
    // The 120 files hold no document, just a letter: they are there to crowd the menu, which lists
    // balloons by file. Four-digit numbers keep the names the same length.
    for (int i = 1000; i < 1120; ++i)
        std::ofstream(folder + "/B" + std::to_string(i) + ".zavo") << "x";
    PF_WordBalloon::SetFolderSources(SupportFolder, FactoryFolders);
    TextOptionsView& view = View();
    const PF_Menu* balloons = view.BalloonPopup()->Menu();
    // Menu items and sliders send their numbers to the same HandleMessage. An item number at or
    // above kFirstPoseSlider would be taken for a slider, or a slider for a balloon.
    for (int i = 0; i < balloons->CountItems(); ++i)
        EXPECT_LT(balloons->ItemAt(i)->fCommand, TextOptionsView::kFirstPoseSlider) << i;
    ASSERT_FALSE(view.Balloons().empty());
    // The balloon with the pose must come first, since the next steps choose the first item.
    ASSERT_STREQ(view.Balloons()[0].displayName.Buffer(), "A");
    // Items follow the list: balloon i has the number kNoBalloon + 1 + i, so this is "A".
    PF_Message chosen(TextOptionsView::kNoBalloon + 1);
    view.BalloonPopup()->Menu()->UncheckAll();
    view.BalloonPopup()->Menu()->SetChecked(TextOptionsView::kNoBalloon + 1, true);
    view.HandleMessage(&chosen);
    ASSERT_EQ(view.CountPoses(), 1);
    // Moves the slider and then sends its message, as a drag would. The field beside it must
    // follow to 35, and the record must still name balloon A.
    view.PoseSlider(0)->SetValue(35, true, false);
    PF_Message moved(TextOptionsView::kFirstPoseSlider);
    view.HandleMessage(&moved);
    EXPECT_STREQ(view.PoseField(0)->Value(), "35");
    EXPECT_STREQ(ZavoGlobals::InsertText.BalloonStyle.Buffer(), "A");
    // The view goes first, so that none is left when the folder sources are taken away.
    fView.reset();
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
}

// The balloon settings answer only once a balloon is chosen, a custom fill
// colour only with "Custom fill" ticked, and the balloon's size only for a
// text that is not empty.
TEST_F(TextOptionsViewTest, BalloonSettingsAnswerOnlyForAChosenBalloonAroundAText)
{
    gSupportFolder = At("support");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(folder);
    {
        ZavoDoc balloon;
        balloon.AddLayer(ZavoLayer::CreateLayer(1));
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + "/Cloud.zavo").c_str(), 1,
                                                   ZavoDoc::kJSONVersion, false, &reason))
            << reason.Buffer();
    }
    PF_WordBalloon::SetFolderSources(SupportFolder, nullptr);
    ZavoGlobals::InsertText.BalloonStyle = "";
    ZavoGlobals::InsertText.BalloonFill = false;
    TextOptionsView& view = View();
    ASSERT_EQ(view.Balloons().size(), 1u);
    // Chooses as a user would: the other items are unchecked, the wanted one is checked, and its
    // number goes to the view.
    const auto choose = [&](int item) {
        view.BalloonPopup()->Menu()->UncheckAll();
        view.BalloonPopup()->Menu()->SetChecked(item, true);
        PF_Message chosen(item);
        view.HandleMessage(&chosen);
    };
    // The first row ticks the custom fill with no balloon chosen: the swatch must stay off all the
    // same. The fourth has a balloon but no text, where the size alone goes off and the fill and
    // the flip stay on.
    const struct {
        int balloon;
        const char* text;
        bool customFill;
        bool fillBox, fillSwatch, size, flip;
    } kCases[] = {
        {TextOptionsView::kNoBalloon, "Hi", true, false, false, false, false},
        {TextOptionsView::kNoBalloon + 1, "Hi", false, true, false, true, true},
        {TextOptionsView::kNoBalloon + 1, "Hi", true, true, true, true, true},
        {TextOptionsView::kNoBalloon + 1, "", true, true, true, false, true},
        {TextOptionsView::kNoBalloon, "", false, false, false, false, false},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::to_string(entry.balloon) + " \"" + entry.text + "\" " + std::to_string(entry.customFill));
        choose(entry.balloon);
        Type(view, view.TextEntry(), entry.text, TextOptionsView::kText);
        // Click turns the box over, so it is sent just when the box differs from the wanted state.
        // The rows share one view, and the box keeps its tick from row to row.
        if (view.BalloonFillBox()->Value() != entry.customFill)
            Click(view, view.BalloonFillBox(), TextOptionsView::kBalloonFill);
        EXPECT_EQ(view.BalloonFillBox()->IsEnabled(), entry.fillBox);
        EXPECT_EQ(view.BalloonFillSwatch()->IsEnabled(), entry.fillSwatch);
        EXPECT_EQ(view.BalloonSizeSlider()->IsEnabled(), entry.size);
        // Slider and field set the same size and have to go on and off together.
        EXPECT_EQ(view.BalloonSizeField()->IsEnabled(), entry.size);
        EXPECT_EQ(view.FlipVerticalBox()->IsEnabled(), entry.flip);
    }
    fView.reset();
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
}

TEST_F(TextOptionsViewTest, ABalloonShowsItsFirstHundredSingleFramePoses)
{
    gSupportFolder = At("support");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(folder);
    // Gives the file Cloud.zavo the name shown in the menu. The part before the equals sign is the
    // file's name without its ending.
    std::ofstream(folder + "/Styles.txt") << "Cloud=Cloud Balloon\n";
    {
        ZavoDoc balloon;
        ZavoLayer* layer = ZavoLayer::CreateLayer(1);
        balloon.AddLayer(layer);
        for (int i = 0; i < 120; ++i) {
            const std::string name = "Pose " + std::to_string(i);
            layer->ActivatePose(name.c_str(), true);
            // A value at frame 2 makes "Pose 4" two frames long, so it gets no slider; the others
            // have their value at frame 1.
            layer->fRotationZ.SetValue(i == 4 ? 2 : 1, 0.5f);
        }
        // Back to the layer itself before saving, so that the document is not saved inside its
        // last pose.
        layer->ActivatePose(nullptr, true);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + "/Cloud.zavo").c_str(), 1,
                                                   ZavoDoc::kJSONVersion, false, &reason))
            << reason.Buffer();
    }
    PF_WordBalloon::SetFolderSources(SupportFolder, nullptr);
    TextOptionsView& view = View();
    ASSERT_EQ(view.Balloons().size(), 1u);
    EXPECT_STREQ(view.Balloons()[0].displayName.Buffer(), "Cloud Balloon");
    PF_Message chosen(TextOptionsView::kNoBalloon + 1);
    view.BalloonPopup()->Menu()->UncheckAll();
    view.BalloonPopup()->Menu()->SetChecked(TextOptionsView::kNoBalloon + 1, true);
    view.HandleMessage(&chosen);
    // The record keeps the file's name, "Cloud", and not the shown "Cloud Balloon", so a new
    // display name does not lose the choice.
    EXPECT_STREQ(ZavoGlobals::InsertText.BalloonStyle.Buffer(), "Cloud");
    // The limit is taken before the long pose is left out: poses 0 to 99 are looked at, and
    // without Pose 4 there are 99. The place is not filled up with Pose 100, as the check of the
    // string below shows.
    ASSERT_EQ(view.CountPoses(), 99);
    // Amounts run from 0 to 100, and text that is no number counts as 0. The last row leaves 35,
    // which the checks below build on.
    const struct {
        const char* typed;
        const char* shown;
        int value;
    } kTyped[] = {{"150", "100", 100}, {"-3", "0", 0}, {"x", "0", 0}, {"35", "35", 35}};
    for (const auto& entry : kTyped) {
        SCOPED_TRACE(entry.typed);
        view.PoseField(0)->SetValue(entry.typed, false, false);
        PF_Message typed(TextOptionsView::kFirstPoseField);
        view.HandleMessage(&typed);
        EXPECT_STREQ(view.PoseField(0)->Value(), entry.shown);
        EXPECT_EQ(view.PoseSlider(0)->Value(), entry.value);
    }
    const std::string poses = view.BalloonPoseSettingsString().Buffer();
    // The string is name, tab, amount, tab for each slider in turn. rfind from position 0 asks
    // whether it begins this way; Pose 5 follows Pose 3 directly.
    EXPECT_EQ(poses.rfind("Pose 0\t35\tPose 1\t0\tPose 2\t0\tPose 3\t0\tPose 5\t0\t", 0), 0u) << poses;
    // The tab belongs to the search: without it, "Pose 4" would also be found in "Pose 40".
    EXPECT_EQ(poses.find("Pose 4\t"), std::string::npos);
    EXPECT_EQ(poses.find("Pose 100\t"), std::string::npos);
    // The same balloon again keeps the amounts; none empties the panel.
    view.HandleMessage(&chosen);
    // The message for the chosen balloon came a second time. Building the panel anew from the
    // document would have set the slider back to 0.
    EXPECT_EQ(view.PoseSlider(0)->Value(), 35);
    // Choosing none must also clear the stored amounts, or they would stay in the record without a
    // balloon they belong to.
    PF_Message none(TextOptionsView::kNoBalloon);
    view.BalloonPopup()->Menu()->UncheckAll();
    view.BalloonPopup()->Menu()->SetChecked(TextOptionsView::kNoBalloon, true);
    view.HandleMessage(&none);
    EXPECT_EQ(view.CountPoses(), 0);
    EXPECT_STREQ(ZavoGlobals::InsertText.BalloonPoses.Buffer(), "");
    fView.reset();
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
}

namespace {

// The system's fonts for one test alone: the suite's other tests find none.
struct SystemFonts {
    // Starts FreeType and builds the font tables for as long as the object lives. The check is an
    // EXPECT because the ASSERT macros return, which a constructor does not allow.
    SystemFonts()
    {
        EXPECT_TRUE(PF_Font::InitFreeType());
        int force = 1;
        PF_Font::BuildFontTables(&force);
    }
    ~SystemFonts()
    {
        // FreeType is shut down before the tables are built again, so that they come out empty. In
        // the other order the fonts would stay listed with nothing left to read them.
        PF_Font::ShutdownFreeType();
        int force = 1;
        PF_Font::BuildFontTables(&force);
    }
};

}  // namespace

// The insert-text dialog previews the text while its window is the key window.
class LivePreviewTest : public ZavoWndLifeTest {
protected:
    // These tests run in a real main window with a new document. fDoc is that window's document
    // and not the fixture's, so the fixture does not delete it.
    void SetUp() override
    {
        ZavoWndLifeTest::SetUp();
        OpenWindow();
        Send(MainCommand::kFileNew);
        fDoc = Window()->CurrentDocument();
    }
    // Posts by hand the notice of a window that gains or loses the keyboard. The view starts its
    // preview on the first and ends it on the second, so the tests do not hang on when the
    // platform itself activates a window.
    static void Notice(int code, PF_Wnd* window, bool activate)
    {
        PF_Message notice(code);
        notice.SetPtr("Window", window);
        notice.Set("Activate", activate);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    }
    // Tells of a pop-up that opens or closes. Between the two the view must not take the loss of
    // the keyboard for the end of the preview.
    static void PopupNotice(int code, PF_PopupMenu* popup)
    {
        PF_Message notice(code);
        notice.SetPtr("PF_PopupMenu", popup);
        PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    }
    // The dialog's answer: the text, typed, in the document style of that name, then OK.
    void AnswerTextInStyle(const char* text, const char* style)
    {
        // The answer runs later, inside DoModal, and keeps the bare pointers to the two texts, so
        // they must still be valid then; the tests pass literals.
        Answer(PF_ModalAnswer::Callback("dialog", [text, style](PF_ModalRun& run) {
            // From the panel that runs to its window, and from there to the dialog, which is the
            // window's first layer. Tests that start the dialog by a command have no pointer of
            // their own and take the same way.
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
            view->TextEntry()->SetValue(text, false, false);
            PF_Message typed(TextOptionsView::kText);
            view->HandleMessage(&typed);
            PF_Menu* styles = view->Style1Popup()->Menu();
            // Looks the style up by its label and sends the number of that item. "<None>" finds
            // the first item in the same way; without a match the choice stays as it was.
            for (int i = 0; i < styles->CountItems(); ++i)
                if (styles->ItemAt(i)->fText == style)
                    view->Style1Popup()->SendMessage(styles->ItemAt(i)->fCommand);
            PF_Message ok(PF_Dialog::kOK);
            view->HandleMessage(&ok);
        }));
    }
    ZavoDoc* fDoc = nullptr;
};

TEST_F(LivePreviewTest, ThePreviewLayerComesAndGoesWithTheWindowAndCancelRestoresTheSettings)
{
    ZavoGlobals::InsertText.Text = "Before";
    ZavoGlobals::InsertText.TextSize = 80;
    const int layersBefore = fDoc->CountLayers();
    const bool undoableBefore = fDoc->IsUndoable();
    auto* dialog = new TextDlog(fDoc, Window(), false, false);
    // Filled while the dialog runs and checked after it has ended. The -1 can be no count of
    // layers, so it would show that the answer never came that far.
    struct Seen {
        int layersWhileTyping = 0;
        std::string previewText;
        bool previewAfterPopup = false;
        int layersAfterDeactivation = 0;
        bool undoableAfterDeactivation = true;
        int layersAfterReactivation = 0;
        int layersDuringMenuCommand = -1;
        bool focusInEntry = false;
        std::string selected;
    } seen;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = dialog->Options();
        // The text must have the focus as soon as the dialog is up, without a click into it.
        seen.focusInEntry = dialog->FocusView() == view->TextEntry();
        // The selection is held by the Qt editor behind the control, so it is read there; without
        // such an editor the string stays empty and the check below fails.
        if (PFi_NativeTextField* native = view->TextEntry()->NativeField())
            if (auto* editor = qobject_cast<QPlainTextEdit*>(static_cast<QWidget*>(native->Widget())))
                seen.selected = editor->textCursor().selectedText().toStdString();
        window->BringToFront();
        ProcessEvents();
        // The preview needs the dialog's window to be the key window; posted before typing, so
        // that the text has a preview to show in.
        Notice(PF_MessageId::kWindowActivation, window, true);
        view->TextEntry()->SetValue("Hi", false, false);
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        seen.layersWhileTyping = fDoc->CountLayers();
        if (view->PreviewLayer())
            seen.previewText = view->PreviewLayer()->TextParams().Text.Buffer();
        // A pop-up of the view opens its own window: its notices leave the preview.
        PopupNotice(PF_MessageId::kPopupMenuOpening, view->Style1Popup());
        // The keyboard leaves the dialog's window while its own pop-up is open. The preview has to
        // stay here, but the same notice after kPopupMenuClosed has to end it.
        Notice(PF_MessageId::kWindowActivation, window, false);
        seen.previewAfterPopup = view->PreviewLayer() != nullptr;
        PopupNotice(PF_MessageId::kPopupMenuClosed, view->Style1Popup());
        Notice(PF_MessageId::kWindowActivation, window, false);
        seen.layersAfterDeactivation = fDoc->CountLayers();
        // The undo state is read together with the layers: taking the preview back must not leave
        // a step that undoes or redoes it.
        seen.undoableAfterDeactivation = fDoc->IsUndoable();
        Notice(PF_MessageId::kWindowActivation, window, true);
        seen.layersAfterReactivation = fDoc->CountLayers();
        // A menu command never runs on the previewed document.
        PF_Message command(PF_MessageId::kMenuCommand);
        // The notice with "Completed" false comes before the command runs, so the preview must be
        // gone when the posting returns; a command on the previewed document would work on a layer
        // that is about to go.
        command.Set("Completed", false);
        PF_NotificationCenter::DefaultCenter()->PostNotification(command);
        seen.layersDuringMenuCommand = fDoc->CountLayers();
        PF_Message cancel(PF_Dialog::kCancel);
        view->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_TRUE(seen.focusInEntry);
    EXPECT_EQ(seen.selected, "Before") << "the previous text is selected, so typing replaces it";
    EXPECT_EQ(seen.layersWhileTyping, layersBefore + 1);
    EXPECT_EQ(seen.previewText, "Hi");
    EXPECT_TRUE(seen.previewAfterPopup);
    EXPECT_EQ(seen.layersAfterDeactivation, layersBefore);
    // Compared with the state before and not with false, since the document may already have had
    // something to undo.
    EXPECT_EQ(seen.undoableAfterDeactivation, undoableBefore);
    EXPECT_EQ(seen.layersAfterReactivation, layersBefore + 1);
    EXPECT_EQ(seen.layersDuringMenuCommand, layersBefore);
    EXPECT_EQ(fDoc->CountLayers(), layersBefore);
    EXPECT_EQ(fDoc->IsUndoable(), undoableBefore);
    // The dialog's typing changed the record while it ran; Cancel has to bring back both the text
    // and the size.
    EXPECT_STREQ(ZavoGlobals::InsertText.Text.Buffer(), "Before");
    EXPECT_EQ(ZavoGlobals::InsertText.TextSize, 80);
}

// Shown, the dialog keeps the sizes its controls were made with: the text
// entry three lines high, the colour swatches one line high and 48 wide.
TEST_F(LivePreviewTest, TheShownDialogKeepsTheSizesOfItsControls)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    PF_Font* const savedFont = PF_App::gRegularFont;
    // The font is set before the dialog is made, since the controls take their sizes from it.
    PF_App::gRegularFont = font.get();
    // The height of a line follows from the font: a font height of 11 gives 20 pixels, one of 13
    // gives 23.6, rounded to 24.
    const int line = static_cast<int>(std::lround(font->FontHeight() * 20.0 / 11.0));
    auto* dialog = new TextDlog(fDoc, Window(), false, false);
    using Size = std::pair<int, int>;
    Size entry;
    std::vector<Size> swatches;
    // Collects the swatches at every depth, the view itself included, in the order of the
    // children. A lambda has no name to call itself by, so it gets itself as an argument, and it
    // must spell out its return type because it calls itself before its return.
    const auto swatchesUnder = [](const PF_View* parent, auto& self) -> std::vector<const PF_View*> {
        std::vector<const PF_View*> found;
        if (dynamic_cast<const PF_ColorSwatch*>(parent))
            found.push_back(parent);
        for (const PF_View* child : parent->Children())
            for (const PF_View* swatch : self(child, self))
                found.push_back(swatch);
        return found;
    };
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        TextOptionsView* view = dialog->Options();
        // Measured while the dialog is shown, since the layout on showing is what could stretch
        // the controls.
        entry = {view->TextEntry()->Width(), view->TextEntry()->Height()};
        for (const PF_View* swatch : swatchesUnder(view, swatchesUnder))
            swatches.emplace_back(swatch->Width(), swatch->Height());
        PF_Message cancel(PF_Dialog::kCancel);
        view->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    // The global pointer is put back before the font made here is freed at the end of the test.
    PF_App::gRegularFont = savedFont;
    EXPECT_EQ(entry, Size(230, 3 * line));
    // Compares the number of swatches and their sizes at once: four, each 48 by one line.
    EXPECT_EQ(swatches, std::vector<Size>(4, Size(48, line))) << "fill, stroke and the balloon's two";
}

// A balloon chosen from the real pop-up, whose menu has a window of its own
// that holds the keyboard while it is open, shows in the preview at once.
TEST_F(LivePreviewTest, ABalloonChosenFromItsPopupShowsInThePreviewAtOnce)
{
    gSupportFolder = At("support");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(folder);
    std::ofstream(folder + "/Styles.txt") << "Cloud=Cloud Balloon\n";
    {
        ZavoDoc balloon;
        balloon.AddLayer(ZavoLayer::CreateLayer(1));
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + "/Cloud.zavo").c_str(), 1,
                                                   ZavoDoc::kJSONVersion, false, &reason))
            << reason.Buffer();
    }
    PF_WordBalloon::SetFolderSources(SupportFolder, nullptr);
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.BalloonStyle = "";
    auto* dialog = new TextDlog(fDoc, Window(), false, false);
    // No preview leaves the dash, which tells it apart from a preview without a balloon.
    std::string previewed = "-";
    bool menuOpened = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = dialog->Options();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        view->TextEntry()->SetValue("Hi", false, false);
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        PF_PopupMenu* popup = view->BalloonPopup();
        // Presses on the pop-up itself instead of setting its item, so that the menu really opens
        // in its own window and the activation notices come as they do for a user.
        popup->OnMouseDown(PF_Point(4, 4), 1, 0, nullptr);
        ProcessEvents();
        PF_Menu* menu = popup->Menu();
        menuOpened = menu->IsShown();
        for (int i = 0; i < menu->CountItems(); ++i) {
            // The item is found by the name shown to the user; the record will hold the file's
            // name.
            if (menu->ItemAt(i)->fText != "Cloud Balloon")
                continue;
            const PF_Rect item = menu->ItemRect(i);
            // The middle of the row, so that the exact borders of the rows do not matter.
            const PF_Point at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            // Move, press and release, the full way of a click: the item is lit before it is
            // chosen.
            menu->OnMouseMove(at, 0, nullptr);
            menu->OnMouseDown(at, 1, 0, nullptr);
            menu->OnMouseUp(at, 1, 0, nullptr);
        }
        // The menu may need time to close. At most 20 steps of 0.05 seconds pass, so a menu that
        // stays open ends in a failed check and not in an endless loop.
        for (int i = 0; i < 20 && menu->IsShown(); ++i) {
            Advance(0.05);
            ProcessEvents();
        }
        // Read before anything else is typed or sent: the choice alone must have brought the
        // balloon into the preview.
        if (view->PreviewLayer())
            previewed = view->PreviewLayer()->TextParams().BalloonStyle.Buffer();
        PF_Message cancel(PF_Dialog::kCancel);
        view->HandleMessage(&cancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(previewed, "Cloud");
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
    ZavoGlobals::InsertText = saved;
}

TEST_F(LivePreviewTest, OKKeepsTheSettingsAndTheCommandMakesTheTextLayer)
{
    ZavoGlobals::InsertText.MakeLayer = true;
    const int layersBefore = fDoc->CountLayers();
    // Queued before the command is sent, because the command makes and runs the dialog itself and
    // returns after it has ended.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        // The dialog was made by the command, so it is found through the window in which it runs.
        auto* dialog = static_cast<TextDlog*>(window->LayerAt(0));
        TextOptionsView* view = dialog->Options();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        view->TextEntry()->SetValue("Hello", false, false);
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        PF_Message ok(PF_Dialog::kOK);
        view->HandleMessage(&ok);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    // No answer is left waiting, which means that the dialog did come up and took this one.
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_STREQ(ZavoGlobals::InsertText.Text.Buffer(), "Hello");
    // One layer more and not two: the preview's layer is gone, and the new one was made by the
    // command.
    ASSERT_EQ(fDoc->CountLayers(), layersBefore + 1);
    // The command leaves the new layer selected; another kind of layer would give null here and
    // stop the test at the next line.
    auto* layer = dynamic_cast<TextLayer*>(fDoc->SelLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Hello");
    EXPECT_TRUE(fDoc->IsUndoable());
    EXPECT_TRUE(fDoc->fDirty);
}

// Escape typed into the text ends the dialog as Cancel does: nothing is made
// and the settings are those from before, but for the styles, which every
// new text starts without.
TEST_F(LivePreviewTest, EscapeInTheTextCancelsAndTheStylesStartAtNone)
{
    auto* ink = new M_Style(0);
    ink->fName = "Ink";
    fDoc->AddStyle(ink);
    ZavoGlobals::InsertText.Text = "Before";
    ZavoGlobals::InsertText.TextSize = 80;
    // Both styles are set to one that does exist, so the none item below cannot come from a name
    // that was not found.
    ZavoGlobals::InsertText.InheritedStyle1 = "Ink";
    ZavoGlobals::InsertText.InheritedStyle2 = "Ink";
    const int layersBefore = fDoc->CountLayers();
    const bool undoableBefore = fDoc->IsUndoable();
    struct {
        int style1 = -1, style2 = -1;
        bool typed = false;
    } seen;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
        // Read before anything is typed: the command has cleared the styles by the time the dialog
        // shows.
        seen.style1 = view->Style1Popup()->Menu()->FirstChecked();
        seen.style2 = view->Style2Popup()->Menu()->FirstChecked();
        PFi_NativeTextField* native = view->TextEntry()->NativeField();
        auto* editor = native ? qobject_cast<QPlainTextEdit*>(static_cast<QWidget*>(native->Widget())) : nullptr;
        // Without the editor nothing is sent; typed stays false and is reported after the command
        // has returned.
        if (!editor)
            return;
        editor->insertPlainText("Typed");
        seen.typed = true;
        // The key goes to the editor directly and not through the focused window, which the test
        // could not be sure of. The editor has to pass Escape on instead of keeping it.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &escape);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(seen.style1, 0) << "<None>";
    EXPECT_EQ(seen.style2, 0) << "<None>";
    ASSERT_TRUE(seen.typed) << "the text is edited in its own editor";
    EXPECT_EQ(fDoc->CountLayers(), layersBefore);
    EXPECT_EQ(fDoc->IsUndoable(), undoableBefore);
    // The text and the size come back, although "Typed" had replaced the text in the editor.
    EXPECT_STREQ(ZavoGlobals::InsertText.Text.Buffer(), "Before");
    EXPECT_EQ(ZavoGlobals::InsertText.TextSize, 80);
    // The record that Cancel goes back to was taken after the styles were cleared, so "Ink" does
    // not return.
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle1.Buffer(), "");
    EXPECT_STREQ(ZavoGlobals::InsertText.InheritedStyle2.Buffer(), "");
}

// The layers panel keeps working while the dialog runs: a preview layer
// deleted there is previewed no more, and OK still makes the text layer.
TEST_F(LivePreviewTest, APreviewLayerDeletedWhileTheDialogRunsIsLeftAlone)
{
    ZavoGlobals::InsertText.MakeLayer = true;
    const int layersBefore = fDoc->CountLayers();
    bool previewed = false;
    bool previewedAfterDeletion = true;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        PF_Message typed(TextOptionsView::kText);
        view->TextEntry()->SetValue("Hi", false, false);
        view->HandleMessage(&typed);
        // The later steps mean something just when there was a preview to delete, so this is
        // recorded first.
        previewed = view->PreviewLayer() != nullptr;
        // Deletes the layer as the rest of the program does, behind the view's back. From then on
        // the view must not touch its old pointer.
        ScriptInterface(fDoc, nullptr).DeleteLayer(view->PreviewLayer());
        view->TextEntry()->SetValue("Hello", false, false);
        // Typing again is the test: it would write into the deleted layer if the view still held
        // it, and it must not make a second preview either.
        view->HandleMessage(&typed);
        previewedAfterDeletion = view->PreviewLayer() != nullptr;
        PF_Message ok(PF_Dialog::kOK);
        view->HandleMessage(&ok);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_TRUE(previewed);
    EXPECT_FALSE(previewedAfterDeletion);
    // One layer more than before, the one made by OK, although the view had no preview left to
    // take back.
    ASSERT_EQ(fDoc->CountLayers(), layersBefore + 1);
    auto* layer = dynamic_cast<TextLayer*>(fDoc->SelLayer());
    ASSERT_NE(layer, nullptr);
    // The text typed after the deletion counts, so the settings went on being stored without a
    // preview.
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Hello");
}

// The library stays usable while the dialog runs: a document opened there
// before OK gets no text meant for the one the dialog was opened for.
TEST_F(LivePreviewTest, ADocumentOpenedWhileTheDialogRunsGetsNoText)
{
    ZavoGlobals::InsertText.MakeLayer = true;
    // Set inside the answer; still null afterwards would mean that the dialog never ran.
    ZavoDoc* opened = nullptr;
    int layersOpened = -1;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        TextOptionsView* view = static_cast<TextDlog*>(window->LayerAt(0))->Options();
        view->TextEntry()->SetValue("Hello", false, false);
        PF_Message typed(TextOptionsView::kText);
        view->HandleMessage(&typed);
        // A new document becomes the window's current one while the dialog still belongs to fDoc.
        // A command that asked for the current document again after OK would draw into the wrong
        // one.
        Send(MainCommand::kFileNew);
        opened = Window()->CurrentDocument();
        // Counted right after opening, since a new document has layers of its own.
        layersOpened = opened->CountLayers();
        PF_Message ok(PF_Dialog::kOK);
        view->HandleMessage(&ok);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, fDoc);
    // The same number of layers, and no text layer selected: the new document was neither added to
    // nor had its layer replaced.
    EXPECT_EQ(opened->CountLayers(), layersOpened);
    EXPECT_EQ(dynamic_cast<TextLayer*>(opened->SelLayer()), nullptr);
}

// Without a text layer asked for, OK puts the text's shapes into the current
// drawing in the chosen document style, the new points centred on the layer's
// origin, and the build's progress goes with it.
TEST_F(LivePreviewTest, OKWithoutATextLayerDrawsTheTextOnTheOriginInTheChosenStyle)
{
    auto* before = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(before, nullptr);
    // New shapes and points are added behind the old ones, so these counts are also the indexes of
    // the first new ones.
    const int shapesBefore = before->Mesh()->CountShapes(), pointsBefore = before->Mesh()->CountPoints();
    auto* ink = new M_Style(0);
    ink->fName = "Ink";
    fDoc->AddStyle(ink);
    // Text becomes shapes from the outlines of a font, and the other tests run without fonts. The
    // object holds them to the end of this test.
    const SystemFonts fonts;
    ASSERT_GT(PF_Font::gNumFonts, 0);
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.MakeLayer = false;
    AnswerTextInStyle("HI", "Ink");
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    auto* drawing = dynamic_cast<MeshLayer*>(fDoc->SelLayer());  // the preview may have put a copy in its place
    ASSERT_NE(drawing, nullptr);
    M_Mesh* mesh = drawing->Mesh();
    ASSERT_GT(mesh->CountShapes(), shapesBefore) << "the text's outlines";
    PF_BBox box;
    // The box is taken over the new points alone; what was drawn before would move its middle.
    for (int i = pointsBefore; i < mesh->CountPoints(); ++i)
        box.AccumulatePoint(mesh->Point(i)->fPos);
    // The middle of the box, and not the mean of the points, lies on the origin; the small margin
    // is for float rounding.
    EXPECT_NEAR((box.fMin.x + box.fMax.x) / 2, 0.0f, 1e-4f);
    EXPECT_NEAR((box.fMin.y + box.fMax.y) / 2, 0.0f, 1e-4f);
    EXPECT_EQ(mesh->Shape(shapesBefore)->fInheritedStyle, ink);
    // The build puts up a progress while it runs; none may be left as the current one.
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    ZavoGlobals::InsertText = saved;
}

// The build ends its own progress; ending it again would take a progress
// already over the window off it, and leave that one's run without it.
TEST_F(LivePreviewTest, TextDrawnAsShapesEndsOnlyItsOwnProgress)
{
    const SystemFonts fonts;
    ASSERT_GT(PF_Font::gNumFonts, 0);
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.MakeLayer = false;
    // Stands for a run that is already under way, with its progress on the same window before the
    // text is drawn.
    auto* older = new GenericProgress("older", Window());
    Window()->AddLayer(older, false, false, false);
    AnswerTextInStyle("HI", "<None>");
    SendToLayer(MainCommand::kDrawInsertText);
    ZavoGlobals::InsertText = saved;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // After the build the older progress has to be the current one again and still belong to its
    // window, which an end too many would have undone.
    ASSERT_EQ(GenericProgress::Current(), older);
    EXPECT_EQ(older->Window(), Window());
    // The test finishes the progress that it put up itself.
    GenericProgressProc(true, 1.0f);
}

// Text drawn as shapes goes into the drawing: a locked drawing is told of
// and keeps its shapes, with no undo step.
TEST_F(LivePreviewTest, TextIsNotDrawnIntoALockedLayer)
{
    auto* drawing = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(drawing, nullptr);
    const SystemFonts fonts;
    ASSERT_GT(PF_Font::gNumFonts, 0);
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.MakeLayer = false;
    // Locked before the command is sent, with a font present, so the lock is what keeps the text
    // out and not a lack of outlines.
    drawing->SetLocked(true);
    ScriptInterface::CheckIfLocked(nullptr, false);  // forgets the layer last alerted about
    // The count of undo steps shows a step that changed nothing, which IsUndoable could not tell
    // from an older one.
    const int undo = fDoc->fUndoCount;
    AnswerTextInStyle("HI", "<None>");
    SendToLayer(MainCommand::kDrawInsertText);
    ZavoGlobals::InsertText = saved;
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    const auto lockAlert = [](const AlertRecord& alert) {
        return alert.fMessage == "The object is locked and cannot be modified.";
    };
    // Exactly one alert: none would leave the user without a reason, and a second would repeat it.
    EXPECT_EQ(std::count_if(gAlerts.begin(), gAlerts.end(), lockAlert), 1) << "the lock is told";
    // The layer is fetched again, because the preview may have put a copy in the place of the one
    // locked above.
    auto* after = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Mesh()->CountShapes(), 0);
    EXPECT_EQ(fDoc->fUndoCount, undo);
}

// With a balloon, OK adds the balloon and the text after the drawing the
// layer holds; the chosen document style and the text's colour go to the
// text's shapes, and the balloon keeps its own fill.
TEST_F(LivePreviewTest, OKWithABalloonKeepsTheDrawingAndStylesOnlyTheText)
{
    gSupportFolder = At("support");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(folder);
    {
        ZavoDoc balloon;
        auto* layer = new MeshLayer;
        balloon.AddLayer(layer);
        M_Mesh& outline = *layer->Mesh();
        // The outline is a closed square from (-1, -1) to (1, 1): the lone point starts a curve
        // and the three appended ones go on with it. Its four edges, 0 to 3, make the one shape.
        PF_Vector2 corner(-1, -1);
        outline.AddLonePoint(corner, 0);
        for (PF_Vector2 next : {PF_Vector2(1, -1), PF_Vector2(1, 1), PF_Vector2(-1, 1)})
            outline.AppendPoint(next, 0);
        outline.Curve(0)->fClosed = true;
        auto* shape = new M_Shape(0);
        for (int s = 0; s < 4; ++s)
            shape->AddEdge(0, s);
        outline.AddShape(shape);
        // AddGroup takes the selected points, so the selection is emptied first to keep the
        // outline's points out of the group.
        outline.SelectNone();
        PF_Vector2 low(-0.5f, -0.5f), high(0.5f, 0.5f);
        outline.AddLonePoint(low, 0);
        outline.AppendPoint(high, 0);
        // The square holds points 0 to 3, so the two corners of the region are 4 and 5. They are a
        // curve without a shape and span the place for the text, from (-0.5, -0.5) to (0.5, 0.5).
        outline.Point(4)->fSelected = outline.Point(5)->fSelected = true;
        outline.AddGroup("Text Region");
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + "/Box.zavo").c_str(), 1, ZavoDoc::kJSONVersion,
                                                   false, &reason))
            << reason.Buffer();
    }
    PF_WordBalloon::SetFolderSources(SupportFolder, nullptr);
    auto* before = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(before, nullptr);
    {
        // A line of two points without a shape. It takes curve 0, which puts the balloon at curve
        // 1, and leaves shape 0 free for the balloon.
        M_Mesh& drawn = *before->Mesh();
        PF_Vector2 a(2, 2), b(3, 2);
        drawn.AddLonePoint(a, 0);
        drawn.AppendPoint(b, 0);
    }
    auto* ink = new M_Style(0);
    ink->fName = "Ink";
    fDoc->AddStyle(ink);
    const SystemFonts fonts;
    const InsertTextParams saved = ZavoGlobals::InsertText;
    ZavoGlobals::InsertText.MakeLayer = false;
    ZavoGlobals::InsertText.BalloonStyle = "Box";
    ZavoGlobals::InsertText.BalloonFill = true;
    // Two clearly different colours, one for the balloon and one for the text, so that a fill
    // given to the wrong shape shows.
    ZavoGlobals::InsertText.BalloonFillCol = rgb_color{250, 240, 230, 255};
    ZavoGlobals::InsertText.FillCol = rgb_color{0, 0, 0, 255};
    AnswerTextInStyle("HI", "Ink");
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    // The global state is put back before the checks: a failed ASSERT leaves the test at once and
    // would otherwise pass the folders and the settings on to the next one.
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
    ZavoGlobals::InsertText = saved;
    auto* drawing = dynamic_cast<MeshLayer*>(fDoc->SelLayer());
    ASSERT_NE(drawing, nullptr);
    M_Mesh* mesh = drawing->Mesh();
    ASSERT_GE(mesh->CountCurves(), 3) << "the drawing, the balloon and the text";
    // Point 0 is still the first point drawn, so the new parts came behind the old drawing and did
    // not replace it.
    EXPECT_EQ(mesh->Point(0)->fPos.x, 2.0f);
    EXPECT_EQ(mesh->Curve(1)->CountPoints(), 4) << "the balloon's outline";
    ASSERT_GE(mesh->CountShapes(), 2);
    M_Shape* balloonShape = mesh->Shape(0);
    // The style was chosen for the text; the balloon inherits none and has its own fill from
    // BalloonFillCol.
    EXPECT_EQ(balloonShape->fInheritedStyle, nullptr);
    EXPECT_EQ(balloonShape->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color{250, 240, 230, 255}));
    // The text's shapes follow the balloon's. They have the chosen style and still carry the text
    // colour in their own style.
    EXPECT_EQ(mesh->Shape(1)->fInheritedStyle, ink);
    EXPECT_EQ(mesh->Shape(1)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(), (rgb_color{0, 0, 0, 255}));
}

// The text shows around the middle of the viewport: the dialog stands beside
// it, by the rule below, rather than centred over it.
TEST_F(LivePreviewTest, TheDialogStandsBesideTheViewportWhereThePreviewShows)
{
    PF_Point at, expected;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        at = window->GetLocation();
        const PF_Rect content = window->ContentBounds();
        // An empty rectangle until the view is found; the size of a rectangle here is right - left
        // + 1.
        PF_Rect viewport(0, 0, -1, -1);
        for (PF_View* child : Layer()->Views()) {
            // The first drawing view among the children counts; the others are panels of another
            // kind.
            if (auto* view = dynamic_cast<ZavoView*>(child)) {
                viewport = PF_Rect(0, 0, view->Width() - 1, view->Height() - 1);
                // Goes from the view's own coordinates to the window's; the window's place on the
                // screen is added below, since the dialog is placed on the screen.
                view->ViewToWnd(viewport);
                break;
            }
        }
        const PF_Point origin = Window()->GetLocation();
        const PF_Rect onScreen(viewport.left + origin.x, viewport.top + origin.y, viewport.right + origin.x,
                               viewport.bottom + origin.y);
        PFScreenInfo screen;
        EXPECT_TRUE(PF_Screen::ScreenInfoForWnd(Window(), &screen));
        // The expected place comes from the same rule that the test below checks with fixed
        // numbers. Here the point is that the dialog is given the right viewport, size and screen.
        expected = TextDlog::BesideCanvas(
            onScreen, PF_Point(content.right - content.left + 1, content.bottom - content.top + 1),
            screen.visibleFrame);
        PF_Message cancel(PF_Dialog::kCancel);
        static_cast<TextDlog*>(window->LayerAt(0))->Options()->HandleMessage(&cancel);
    }));
    SendToLayer(MainCommand::kDrawInsertText);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
}

// Screens here have right and bottom one past.
TEST(TextDlogPlacement, BesideTheCanvasMiddleOnTheSideThatFits)
{
    const PF_Rect screen(0, 0, 1280, 1024);
    // The canvas includes its last column while the screen does not. In the first case the middle
    // is 499 and a quarter of 1000 is 250, so the dialog starts at 749 and ends at 1149, within
    // 1280. Its top comes from the screen: (1024 - 600) / 2 is 212, whatever the height of the
    // canvas. In the last case (1024 - 1100) / 2 would be -38, which is held at 0.
    const struct {
        PF_Rect canvas;
        PF_Point size;
        PF_Point expected;
    } cases[] = {
        // A quarter of the 1000 wide canvas right of its middle (499).
        {PF_Rect(0, 0, 999, 799), PF_Point(400, 600), PF_Point(749, 212)},
        // No room on the right: as far left of the middle (999).
        {PF_Rect(400, 0, 1599, 799), PF_Point(400, 600), PF_Point(299, 212)},
        // Room on neither side: against the edge farther from the middle.
        {PF_Rect(0, 0, 1279, 1023), PF_Point(900, 600), PF_Point(380, 212)},
        {PF_Rect(300, 0, 1279, 1023), PF_Point(900, 600), PF_Point(0, 212)},
        // Taller than the screen: its top stays on it.
        {PF_Rect(0, 0, 999, 799), PF_Point(400, 1100), PF_Point(749, 0)},
    };
    for (const auto& c : cases) {
        const PF_Point at = TextDlog::BesideCanvas(c.canvas, c.size, screen);
        EXPECT_EQ(at.x, c.expected.x) << c.canvas.left << "-" << c.canvas.right << " " << c.size.x;
        EXPECT_EQ(at.y, c.expected.y) << c.canvas.left << "-" << c.canvas.right << " " << c.size.y;
    }
}

// The layer settings dialog's text tab: the view edits a text layer of the
// document and undoes its preview there.
namespace {

// The least dialog that can hold the text options in layer mode, so that the view gets a window
// and its notices without the rest of the layer settings.
class TextTabHost : public PF_Dialog {
public:
    TextTabHost(ZavoDoc* doc, TextLayer* layer, PF_Wnd* owner) : PF_Dialog("Layer Settings", owner)
    {
        fView = new TextOptionsView(doc, layer, true, false);
        AddChild(fView);
    }
    // Passes the dialog's exchange of data on to the view; without it the controls would not be
    // filled from the record when the dialog opens.
    void UpdateData(bool fromControls) override { fView->UpdateData(fromControls); }
    TextOptionsView* fView;
};

}  // namespace

TEST_F(LivePreviewTest, InLayerModeTheEditedLayerShowsTheSettingsUntilThePreviewEnds)
{
    ScriptInterface script(fDoc, nullptr);
    auto* layer = dynamic_cast<TextLayer*>(script.CreateNewLayer(11, false));
    // The layer is made by its type number; the cast proves that the number gave a text layer.
    ASSERT_NE(layer, nullptr);
    InsertTextParams params;
    params.Text = "Old";
    layer->SetTextParams(&params);
    // As when the layer's settings open: the record is a copy of the layer's values, which the
    // view then edits.
    ZavoGlobals::InsertText = layer->TextParams();
    const int layers = fDoc->CountLayers();
    auto* host = new TextTabHost(fDoc, layer, Window());
    std::string during, after;
    bool previewing = false, previewingAfter = true;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        host->fView->TextEntry()->SetValue("New", false, false);
        PF_Message typed(TextOptionsView::kText);
        host->fView->HandleMessage(&typed);
        // Read from the layer itself: in layer mode the preview is shown by the edited layer and
        // not by an added one.
        during = layer->TextParams().Text.Buffer();
        previewing = host->fView->IsPreviewing();
        Notice(PF_MessageId::kWindowActivation, window, false);
        after = layer->TextParams().Text.Buffer();
        previewingAfter = host->fView->IsPreviewing();
        // Ends the run with the given result directly instead of through a message to the view.
        run.fEnd(PF_Dialog::kCancel);
    }));
    host->DoModal();
    EXPECT_EQ(during, "New");
    EXPECT_TRUE(previewing);
    EXPECT_EQ(after, "Old");
    EXPECT_FALSE(previewingAfter);
    EXPECT_EQ(fDoc->CountLayers(), layers) << "no layer of its own";
    // Checked once more after the dialog has ended, since its end must not write the previewed
    // text into the layer again.
    EXPECT_STREQ(layer->TextParams().Text.Buffer(), "Old");
}

// Undoing the preview of one of several selected layers keeps them all
// selected, the edited one current.
TEST_F(LivePreviewTest, InLayerModeEndingThePreviewKeepsTheOtherSelectedLayers)
{
    ScriptInterface script(fDoc, nullptr);
    ZavoLayer* other = script.CreateNewLayer(1, false);
    auto* layer = dynamic_cast<TextLayer*>(script.CreateNewLayer(11, false));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(layer, nullptr);
    // The first call selects the other layer alone, and the second adds the text layer and makes
    // it the current one. This order decides which of them carries fSecondarySelection.
    fDoc->SetSelLayer(other, false, false);
    fDoc->SetSelLayer(layer, true, false);
    ASSERT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    ZavoGlobals::InsertText = layer->TextParams();
    auto* host = new TextTabHost(fDoc, layer, Window());
    bool previewing = false;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        // The window's activation alone starts the preview here; nothing is typed.
        previewing = host->fView->IsPreviewing();
        run.fEnd(PF_Dialog::kCancel);
    }));
    host->DoModal();
    EXPECT_TRUE(previewing);
    EXPECT_EQ(fDoc->CountSelectedLayers(nullptr), 2);
    // Ending the preview puts the layer's state back, and that must not reduce the selection to
    // the edited layer or make the other one current.
    EXPECT_EQ(fDoc->SelLayer(), layer);
    EXPECT_TRUE(other->fSecondarySelection);
}

TEST_F(LivePreviewTest, TheLayerSettingsTextPageIsTheTextOptionsOfTheLayer)
{
    ScriptInterface script(fDoc, nullptr);
    auto* layer = dynamic_cast<TextLayer*>(script.CreateNewLayer(11, false));
    ASSERT_NE(layer, nullptr);
    ZavoGlobals::InsertText.Text = "Page";
    TextOptionsPage page(fDoc, layer);
    // Declared after the page, so the view is freed before it.
    std::unique_ptr<PF_View> view(page.View());  // the tab view's, once handed on
    auto* options = dynamic_cast<TextOptionsView*>(view.get());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->MakeLayerBox(), nullptr) << "layer mode";
    // Update(false) fills the controls from the record, and Update(true) writes them back.
    page.Update(false);
    EXPECT_STREQ(page.FocusField()->Value(), "Page");
    page.FocusField()->SetValue("Edited", false, false);
    // Called between the edit and the writing back, the order in which a dialog ends its pages.
    page.ValidateData();
    page.Update(true);
    EXPECT_STREQ(ZavoGlobals::InsertText.Text.Buffer(), "Edited");
    // The view was never put into a window, so editing it must not have started a preview on the
    // document.
    EXPECT_FALSE(page.IsPreviewShown()) << "not in a key window";
}

// A preview taken back leaves the document as it was, unsaved changes and
// all: a document without any still closes without asking, whether the
// insert dialog or a text layer's settings previewed on it.
TEST_F(LivePreviewTest, ACancelledPreviewLeavesAnUnchangedDocumentUnchanged)
{
    const struct {
        const char* what;
        bool editsLayer;
    } cases[] = {{"insert text", false}, {"a text layer's settings", true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The preview's end reads the layers back: a layer is found anew each time.
        ScriptInterface script(fDoc, nullptr);
        auto* layer = test.editsLayer ? dynamic_cast<TextLayer*>(script.CreateNewLayer(11, false)) : nullptr;
        // Cleared after the layer was made, so that a mark seen later comes from the preview.
        fDoc->fDirty = false;
        // The cast gives both branches one type; without it, the two dialog classes would have no
        // common pointer type.
        PF_Dialog* dialog = layer ? static_cast<PF_Dialog*>(new TextTabHost(fDoc, layer, Window()))
                                  : new TextDlog(fDoc, Window(), false, false);
        bool previewing = false, changedMeanwhile = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            window->BringToFront();
            ProcessEvents();
            Notice(PF_MessageId::kWindowActivation, window, true);
            changedMeanwhile = fDoc->fDirty;
            // The preview ends and starts again, so the clean state has to be found a second time
            // and not just remembered from the opening.
            Notice(PF_MessageId::kWindowActivation, window, false);
            Notice(PF_MessageId::kWindowActivation, window, true);
            previewing = fDoc->fDirty;
            // The run ends with the preview still showing, so the dialog's end has to take it back
            // by itself.
            run.fEnd(PF_Dialog::kCancel);
        }));
        dialog->DoModal();
        EXPECT_TRUE(changedMeanwhile && previewing) << "the preview shows as a change";
        EXPECT_FALSE(fDoc->fDirty);
    }
    // A change made before stays marked.
    fDoc->fDirty = true;
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        window->BringToFront();
        ProcessEvents();
        Notice(PF_MessageId::kWindowActivation, window, true);
        run.fEnd(PF_Dialog::kCancel);
    }));
    (new TextDlog(fDoc, Window(), false, false))->DoModal();
    // The preview gives back the mark that it found: it does not simply clear it.
    EXPECT_TRUE(fDoc->fDirty);
}

// Text settings written by hand into the preferences are held to what the
// text options can store, so that no field shows a number its slider cannot
// and no text is made with a stroke width that is not a number.
TEST_F(TextOptionsViewTest, StoredTextSettingsAreHeldToWhatTheOptionsCanStore)
{
    const InsertTextParams saved = ZavoGlobals::InsertText;
    // A stored width that is no number, or far outside the range, is not moved to the nearest
    // limit: 1e30 shows as 1.98 and not as 256. A usable one is kept, and 0.01 of 480 is shown as
    // 4.80.
    const struct {
        const char* lineWidth;
        const char* balloonLineWidth;
        const char* shownWidth;  // at a frame height of 480
    } kCases[] = {{"nan", "inf", "1.98"}, {"1e30", "-3", "1.98"}, {"0.01", "0.5", "4.80"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.lineWidth);
        // Written in the form that Load reads: a quoted key, a tab and a quoted value on a line,
        // with an end mark last. The stream is closed at the end of the statement, before the file
        // is loaded.
        std::ofstream(At("user.settings"), std::ios::binary)
            << "\"InsertText_LineWidth\"\t\"" << entry.lineWidth << "\"\n"
            << "\"InsertText_BalloonLineWidth\"\t\"" << entry.balloonLineWidth << "\"\n"
            << "\"InsertText_TextSize\"\t\"2147483647\"\n\"InsertText_Leading\"\t\"-99999\"\n"
            << "\"InsertText_Kerning\"\t\"99999\"\n\"InsertText_BalloonSize\"\t\"0\"\n"
            << "\"InsertText_Justification\"\t\"7\"\n\"PF_Message_end\"\t\"TRUE\"\n";
        PF_Message prefs;
        ASSERT_TRUE(prefs.Load(At("user.settings").c_str()));
        ZavoGlobals::LoadGlobals(&prefs);
        const InsertTextParams& held = ZavoGlobals::InsertText;
        // Whole numbers do go to the nearest limit: 2147483647 becomes 500, -99999 becomes -500, a
        // kerning of 99999 becomes 200, a balloon size of 0 becomes 20, and a justification of 7
        // becomes 2.
        EXPECT_EQ(held.TextSize, 500);
        EXPECT_EQ(held.Leading, -500);
        EXPECT_EQ(held.Kerning, 200);
        EXPECT_EQ(held.BalloonSize, 20);
        EXPECT_EQ(held.Justification, 2);
        // inf and -3 for the balloon's line must have been replaced as well, although no field is
        // checked for it.
        EXPECT_TRUE(std::isfinite(held.LineWidth) && std::isfinite(held.BalloonLineWidth));
        TextOptionsView& view = View();
        EXPECT_STREQ(view.WidthField()->Value(), entry.shownWidth);
        EXPECT_STREQ(view.ScaleField()->Value(), "500");
        EXPECT_STREQ(view.LeadingField()->Value(), "-500");
        // The view goes before the next settings are loaded; ended later, it would put this
        // round's record over them.
        fView.reset();
    }
    ZavoGlobals::InsertText = saved;
}

// Only regular documents are offered; one cut short gives no poses, and a pose
// whose name holds a tab, which the stored amounts cannot name, gets no slider.
TEST_F(TextOptionsViewTest, DamagedAndSpecialBalloonFilesOfferNoPoses)
{
    gSupportFolder = At("support");
    const std::string folder = At("support/Word Balloons");
    fs::create_directories(folder);
    {
        ZavoDoc balloon;
        ZavoLayer* layer = ZavoLayer::CreateLayer(1);
        balloon.AddLayer(layer);
        // The stored string separates names and amounts by tabs, so a name with a tab would be
        // read as a name and an amount. "Hook In" shows that a blank does no harm.
        for (const char* pose : {"Tab\tName", "Hook In"}) {
            layer->ActivatePose(pose, true);
            layer->fRotationZ.SetValue(1, 0.5f);
        }
        layer->ActivatePose(nullptr, true);
        PF_String reason;
        ASSERT_TRUE(ZavoRenderDocument::Get().Save(&balloon, (folder + "/Good.zavo").c_str(), 1,
                                                   ZavoDoc::kJSONVersion, false, &reason))
            << reason.Buffer();
    }
    fs::copy_file(folder + "/Good.zavo", folder + "/Cut.zavo");
    // Half of a good file: its name is still offered, as the list goes by files, but the document
    // cannot be read.
    fs::resize_file(folder + "/Cut.zavo", fs::file_size(folder + "/Good.zavo") / 2);
    // A pipe with the right ending would hold up whoever opens it for reading, so it has to be
    // left out by its kind and not after a try.
    ASSERT_EQ(mkfifo((folder + "/Fifo.zavo").c_str(), 0600), 0);
    fs::create_directories(folder + "/Folder.zavo");
    fs::copy_file(folder + "/Good.zavo", folder + "/.zavo");  // no name to list it by
    // Documents that their names do not find: no balloon is ever drawn from them.
    fs::copy_file(folder + "/Good.zavo", folder + "/Packed.zavox");
    fs::copy_file(folder + "/Good.zavo", folder + "/Upper.ZAVO");
    PF_WordBalloon::SetFolderSources(SupportFolder, nullptr);
    TextOptionsView& view = View();
    std::set<std::string> listed;
    for (const BalloonStyleInfo& balloon : view.Balloons())
        listed.insert(balloon.displayName.Buffer());
    // A set, so the order does not count. The pipe, the folder, the file without a name and the
    // two with other endings are missing from it.
    EXPECT_EQ(listed, (std::set<std::string>{"Cut", "Good"}));
    for (size_t i = 0; i < view.Balloons().size(); ++i) {
        const std::string name = view.Balloons()[i].displayName.Buffer();
        SCOPED_TRACE(name);
        // The item's number follows from the place in the list, whichever order the two balloons
        // have.
        const int what = TextOptionsView::kNoBalloon + 1 + static_cast<int>(i);
        view.BalloonPopup()->Menu()->UncheckAll();
        view.BalloonPopup()->Menu()->SetChecked(what, true);
        PF_Message chosen(what);
        view.HandleMessage(&chosen);
        // Choosing the damaged balloon works, but the panel stays empty and no amounts are stored.
        if (name == "Cut") {
            EXPECT_EQ(view.CountPoses(), 0);
            EXPECT_STREQ(ZavoGlobals::InsertText.BalloonPoses.Buffer(), "");
            continue;
        }
        // One slider for the two poses in the file: the one with the tab has none, so "Hook In"
        // takes slider 0.
        ASSERT_EQ(view.CountPoses(), 1);
        view.PoseSlider(0)->SetValue(35, true, false);
        PF_Message moved(TextOptionsView::kFirstPoseSlider);
        view.HandleMessage(&moved);
        EXPECT_STREQ(ZavoGlobals::InsertText.BalloonPoses.Buffer(), "Hook In\t35\t");
    }
    // Amounts out of range, as a document or a script may store them, show as
    // the slider takes them.
    for (const char* stored : {"Hook In\t150\t", "Hook In\t-2147483648\t"}) {
        SCOPED_TRACE(stored);
        fView.reset();  // which puts back the record it found
        ZavoGlobals::InsertText.BalloonStyle = "Good";
        ZavoGlobals::InsertText.BalloonPoses = stored;
        TextOptionsView& shown = View();
        ASSERT_EQ(shown.CountPoses(), 1);
        // Field and slider are compared with each other: the field must show the amount that the
        // slider has taken and not the stored 150.
        EXPECT_STREQ(shown.PoseField(0)->Value(), std::to_string(shown.PoseSlider(0)->Value()).c_str());
    }
    fView.reset();
    PF_WordBalloon::SetFolderSources(nullptr, nullptr);
}

// A damaged document may hold any width: the field shows the nearest one it
// takes, a huge width as the widest.
TEST_F(TextOptionsViewTest, ALayersWidthBeyondTheFieldShowsAsTheNearestItTakes)
{
    // Here the value comes from a layer and not from the preferences, and it does go to a limit:
    // 1e30 shows as 256, and a value that is no number shows as the smallest width, 0.25.
    const struct {
        float lineWidth;
        const char* shown;
    } kCases[] = {{1e30f, "256"}, {std::numeric_limits<float>::quiet_NaN(), "0.25"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.lineWidth);
        // Each round adds a layer of its own to the document, so the second does not start from
        // what the first one stored.
        auto* layer = new TextLayer;
        fDoc->AddLayer(layer);
        InsertTextParams params;
        params.LineWidth = entry.lineWidth;
        layer->SetTextParams(&params);
        ZavoGlobals::InsertText = layer->TextParams();
        fView = std::make_unique<TextOptionsView>(fDoc.get(), layer, true, false);
        fView->UpdateData(false);
        EXPECT_STREQ(fView->WidthField()->Value(), entry.shown);
        // Ended before the next round writes the record, which this view's end would otherwise
        // undo.
        fView.reset();
    }
}
