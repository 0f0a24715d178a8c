// A real drag on an X server: the bottom row of the layers table pressed,
// dragged through the toolkit's drag and released on the top row moves that
// layer in front of the top one.
#include "layerwnd.h"

#include "meshlayer.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_xvfb_fixture.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class LayerDragXvfbTest : public PF_XvfbTest {
protected:
    void SetUp() override
    {
        PF_XvfbTest::SetUp();
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fSaved = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gItalicFont, PF_App::gMenuFont,
                  PF_App::gRegularSmallFont};
        PF_App::gRegularFont = PF_App::gBoldFont = PF_App::gItalicFont = PF_App::gMenuFont =
            PF_App::gRegularSmallFont = fFont.get();
    }
    void TearDown() override
    {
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
    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<PF_Wnd> fWindow;
};

std::vector<std::string> TopLevelNames(const ZavoDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.CountLayers(); ++i)
        names.emplace_back(doc.Layer(i)->Name());
    return names;
}

}  // namespace

TEST_F(LayerDragXvfbTest, TheBottomRowDraggedOntoTheTopRowGoesInFrontOfIt)
{
    fDoc = std::make_unique<ZavoDoc>();
    for (const char* name : {"A", "B", "C", "D"}) {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        fDoc->AddLayer(layer);
    }
    fDoc->SetSelLayer(fDoc->Layer(3), false, true);
    fWindow = std::make_unique<PF_Wnd>("layers", PF_Rect(0, 0, 319, 399), false, 0, nullptr);
    auto* layer = new PF_Layer;
    layer->SetShape(320, 400);
    auto* panel = new LayerWnd(fWindow.get(), fDoc.get());
    panel->SetShape(320, 400);
    layer->AddChild(panel);
    fWindow->AddLayer(layer);
    ShowAt(*fWindow, QPoint(0, 0));
    panel->RefreshLayersTable();
    PF_Table* table = panel->Table();
    ASSERT_EQ(table->CountVisibleRows(), 4);
    // Rows in window coordinates, pressed in the Name column.
    auto centre = [&](int row, int dy) {
        PF_Rect r = table->RectForRow(row);
        table->ViewToWnd(r);
        const PF_Rect name = table->RectForColumnAtIndex(2);
        return QPoint(name.left + 30, (r.top + r.bottom) / 2 + dy);
    };
    const QPoint from = centre(3, 0);
    const QPoint to = centre(0, -4);
    QStringList input;
    input << "mousemove" << QString::number(from.x()) << QString::number(from.y()) << "sleep" << "0.2";
    input << "mousedown" << "1" << "sleep" << "0.2";
    for (int y = from.y() - 8; y > to.y(); y -= 8)
        input << "mousemove" << QString::number(from.x()) << QString::number(y) << "sleep" << "0.2";
    input << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep" << "0.3";
    input << "mouseup" << "1";
    auto xdotool = Xdotool(input);
    std::vector<std::string> names;
    const bool moved = WaitFor([&] {
        names = TopLevelNames(*fDoc);
        return names == std::vector<std::string>{"B", "C", "D", "A"};
    });
    EXPECT_TRUE(moved) << ::testing::PrintToString(names);
    EXPECT_TRUE(fDoc->IsUndoable());
}
