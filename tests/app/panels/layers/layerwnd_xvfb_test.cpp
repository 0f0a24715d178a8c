// The layers panel on a real X server: a real drag of the bottom row onto the
// top row moves that layer in front of the top one, and the new-layer menu
// opened by a real click shows on the screen as it drew itself, over the list.
#include "layerwnd.h"

#include "meshlayer.h"
#include "pf_button.h"
#include "pf_menu.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_xvfb_fixture.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a real layers panel in a window on the X server and drives it with xdotool, so presses,
// moves and releases arrive as they would from a user. ShowPanel builds the document and window,
// and the tests turn view coordinates into screen coordinates for the input script. Results come
// some time after the input, so the tests poll with WaitFor for the layer order or the pixels they
// expect. The global fonts are swapped for one built-in font during a test and put back
// afterwards.
class LayerDragXvfbTest : public PF_XvfbTest {
protected:
    void SetUp() override
    {
        PF_XvfbTest::SetUp();
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        // The order matters: TearDown puts these back by index, 0 for the regular font up to 4 for
        // the small one.
        fSaved = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gItalicFont, PF_App::gMenuFont,
                  PF_App::gRegularSmallFont};
        PF_App::gRegularFont = PF_App::gBoldFont = PF_App::gItalicFont = PF_App::gMenuFont =
            PF_App::gRegularSmallFont = fFont.get();
    }
    void TearDown() override
    {
        // The window goes first, since its panel was given a raw pointer to the document. The
        // globals leave fFont before it is deleted, so none of them is left dangling.
        fWindow.reset();
        fDoc.reset();
        PF_App::gRegularFont = fSaved[0];
        PF_App::gBoldFont = fSaved[1];
        PF_App::gItalicFont = fSaved[2];
        PF_App::gMenuFont = fSaved[3];
        PF_App::gRegularSmallFont = fSaved[4];
        fFont.reset();
        fApp.reset();
        PF_XvfbTest::TearDown();
    }
    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Font> fFont;
    std::vector<PF_Font*> fSaved;
    // A panel of 320 by 400 with these layers, on the screen.
    LayerWnd* ShowPanel(std::initializer_list<const char*> names)
    {
        // The returned panel belongs to the window's layer tree, so use it only while fWindow
        // lives.
        fDoc = std::make_unique<ZavoDoc>();
        for (const char* name : names) {
            auto* layer = new MeshLayer;
            layer->SetName(name);
            fDoc->AddLayer(layer);
        }
        // Selects the layer added last, which has the highest index and so the top row of the
        // list.
        fDoc->SetSelLayer(fDoc->Layer(fDoc->CountLayers() - 1), false, true);
        // Rect edges are inclusive: 0 to 319 is 320 pixels.
        fWindow = std::make_unique<PF_Wnd>("layers", PF_Rect(0, 0, 319, 399), false, 0, nullptr);
        auto* layer = new PF_Layer;
        layer->SetShape(320, 400);
        auto* panel = new LayerWnd(fWindow.get(), fDoc.get());
        panel->SetShape(320, 400);
        layer->AddChild(panel);
        fWindow->AddLayer(layer);
        fWindow->Show();
        auto* content = static_cast<QWidget*>(fWindow->fSystemWindow);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(WaitFor([&] { return content->windowHandle() && content->windowHandle()->isExposed(); }));
        panel->RefreshLayersTable();
        return panel;
    }
    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<PF_Wnd> fWindow;
};

// How many pixels of the screen under the menu differ from the menu's own
// picture.
int PixelsOffTheMenu(const PF_Menu& menu)
{
    auto* content = static_cast<QWidget*>(menu.Window()->fSystemWindow);
    const QPoint at = content->mapToGlobal(QPoint(0, 0));
    // Window 0 is the whole screen, so anything lying over the menu is grabbed too and counts as a
    // difference.
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), menu.Width(), menu.Height()).toImage();
    // A grab of another size counts as wholly different, which also keeps the loop below inside
    // the image.
    if (screen.width() != menu.Width() || screen.height() != menu.Height())
        return menu.Width() * menu.Height();
    int off = 0;
    for (int y = 0; y < menu.Height(); ++y) {
        for (int x = 0; x < menu.Width(); ++x) {
            rgb_color drawn;
            // The match is exact, and a pixel that the menu's image can't give counts as off.
            if (!menu.Image().ReadColor(x, y, &drawn) || screen.pixelColor(x, y) != QColor(drawn.r, drawn.g, drawn.b))
                ++off;
        }
    }
    return off;
}

std::vector<std::string> TopLevelNames(const ZavoDoc& doc)
{
    std::vector<std::string> names;
    // Index order runs from back to front, the reverse of the rows on the screen.
    for (int i = 0; i < doc.CountLayers(); ++i)
        names.emplace_back(doc.Layer(i)->Name());
    return names;
}

}  // namespace

TEST_F(LayerDragXvfbTest, TheBottomRowDraggedOntoTheTopRowGoesInFrontOfIt)
{
    LayerWnd* panel = ShowPanel({"A", "B", "C", "D"});
    PF_Table* table = panel->Table();
    ASSERT_EQ(table->CountVisibleRows(), 4);
    // Rows on the screen, pressed in the Name column.
    auto centre = [&](int row, int dy) {
        // The row gives the height and column 2 the horizontal place; dy shifts the point from the
        // row's middle.
        PF_Rect r = table->RectForRow(row);
        table->ViewToWnd(r);
        const PF_Rect name = table->RectForColumnAtIndex(2);
        return static_cast<QWidget*>(fWindow->fSystemWindow)
            ->mapToGlobal(QPoint(name.left + 30, (r.top + r.bottom) / 2 + dy));
    };
    // Row 3 is A, at index 0, and row 0 is D. The drop point lies 4 pixels above the middle of D's
    // row, in its upper half, to land in front of D.
    const QPoint from = centre(3, 0);
    const QPoint to = centre(0, -4);
    QStringList input;
    input << "mousemove" << QString::number(from.x()) << QString::number(from.y()) << "sleep" << "0.2";
    input << "mousedown" << "1" << "sleep" << "0.2";
    // Moves up in steps of 8 with the button held, so the table sees a drag and not one jump. From
    // 100 to 40 it would stop at 92, 84 and so on to 44, and the move after the loop reaches 40.
    for (int y = from.y() - 8; y > to.y(); y -= 8)
        input << "mousemove" << QString::number(from.x()) << QString::number(y) << "sleep" << "0.2";
    input << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep" << "0.3";
    input << "mouseup" << "1";
    auto xdotool = Xdotool(input);
    std::vector<std::string> names;
    // names is declared outside the lambda so that a failure prints the last order seen.
    const bool moved = WaitFor([&] {
        names = TopLevelNames(*fDoc);
        return names == std::vector<std::string>{"B", "C", "D", "A"};
    });
    EXPECT_TRUE(moved) << ::testing::PrintToString(names);
    EXPECT_TRUE(fDoc->IsUndoable());
}

TEST_F(LayerDragXvfbTest, TheNewLayerMenuShowsItsOwnPictureOverTheList)
{
    LayerWnd* panel = ShowPanel({"Background", "Sketch", "Ink", "Colour", "Shading", "Effects"});
    PF_Rect button(0, 0, panel->NewButton()->Width() - 1, panel->NewButton()->Height() - 1);
    panel->NewButton()->ViewToWnd(button);
    const QPoint at = static_cast<QWidget*>(fWindow->fSystemWindow)
                          ->mapToGlobal(QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    QStringList input;
    input << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.2" << "click" << "1";
    auto xdotool = Xdotool(input);
    PF_Menu* menu = panel->NewLayerMenu();
    // ASSERT, because the pixel check below dereferences the menu's window.
    ASSERT_TRUE(WaitFor([&] {
        if (!menu->IsShown() || !menu->Window() || !menu->Window()->fSystemWindow)
            return false;
        QWindow* shown = static_cast<QWidget*>(menu->Window()->fSystemWindow)->windowHandle();
        return shown && shown->isExposed();
    }));
    int off = -1;
    // Polls because an exposed window may not have its picture on the screen yet; off keeps the
    // last count for the message.
    const bool shows = WaitFor([&] { return (off = PixelsOffTheMenu(*menu)) == 0; });
    EXPECT_TRUE(shows) << off << " of " << menu->Width() * menu->Height() << " pixels differ";
    menu->Stop();
}
