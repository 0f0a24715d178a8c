// A real drag in an X server: a row of an image-text list pressed, dragged
// through the toolkit's drag and released further down moves the item there.
#include "pf_imagetextlist.h"

#include "imagetextinfo.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_table.h"
#include "pf_xvfb_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Swaps the global regular font for a built-in one while each test runs, and keeps the old pointer
// so that TearDown can put it back.
class ListDragXvfbTest : public PF_XvfbTest {
protected:
    void SetUp() override
    {
        PF_XvfbTest::SetUp();
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
        fSavedFont = PF_App::gRegularFont;
        PF_App::gRegularFont = fFont.get();
    }
    void TearDown() override
    {
        // The window goes first, while the font that its widgets may still refer to is alive; the
        // global is then restored before that font is freed, so it never dangles.
        fWindow.reset();
        PF_App::gRegularFont = fSavedFont;
        fFont.reset();
        PF_XvfbTest::TearDown();
    }
    std::unique_ptr<PF_Font> fFont;
    PF_Font* fSavedFont = nullptr;
    std::unique_ptr<PF_Wnd> fWindow;
};

// The result serves directly as a pointer position because the list sits at the origin of a window
// shown at (0, 0).
QPoint RowCentre(PF_Table* table, int row)
{
    const PF_Rect r = table->RectForRow(row);
    return QPoint(60, (r.top + r.bottom) / 2);
}

}  // namespace

TEST_F(ListDragXvfbTest, ARowDraggedDownTheListMovesItsItem)
{
    fWindow = std::make_unique<PF_Wnd>("list", PF_Rect(0, 0, 199, 299), false, 0, nullptr);
    auto* layer = new PF_Layer;
    layer->SetShape(200, 300);
    auto* list = new PF_ImageTextList(PF_Point(0, 0), 1, FOLLOW_LEFT | FOLLOW_TOP);
    list->SetShape(200, 300);
    list->DoLayout();
    list->fDragEnabled = true;
    for (const char* text : {"r0", "r1", "r2", "r3", "r4", "r5"})
        list->AddItem(text, false);
    layer->AddChild(list);
    fWindow->AddLayer(layer);
    ShowAt(*fWindow, QPoint(0, 0));
    list->Table()->Redraw();
    const QPoint from = RowCentre(list->Table(), 1);
    // Five pixels below the centre of r4 aims at the gap after it. Taking r1 out shifts r2 to r4
    // up by one, so r1 ends at index 4, ahead of r5.
    const QPoint to(RowCentre(list->Table(), 4).x(), RowCentre(list->Table(), 4).y() + 5);
    QStringList input;
    input << "mousemove" << QString::number(from.x()) << QString::number(from.y()) << "sleep" << "0.2";
    input << "mousedown" << "1" << "sleep" << "0.2";
    // Moves in 15-pixel steps with pauses, so the drag sees a series of motions rather than one
    // jump; the loop stops short of the target, which gets its own move.
    for (int y = from.y() + 10; y < to.y(); y += 15)
        input << "mousemove" << QString::number(from.x()) << QString::number(y) << "sleep" << "0.2";
    input << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep" << "0.3";
    input << "mouseup" << "1";
    auto xdotool = Xdotool(input);
    std::vector<std::string> rows;
    // The list is polled while the input plays. rows lives outside the lambda so that a timeout
    // reports the last order seen.
    const bool moved = WaitFor([&] {
        rows.clear();
        for (int i = 0; i < list->CountItems(); ++i)
            rows.push_back(list->GetItem(i));
        return rows == std::vector<std::string> {"r0", "r2", "r3", "r4", "r1", "r5"};
    });
    EXPECT_TRUE(moved) << ::testing::PrintToString(rows);
    EXPECT_EQ(list->Items()[4]->fText, PF_String("r1")) << "the items moved with the rows";
    // Lets the input tool exit, for up to ten seconds, before checking that no drag data is left
    // behind.
    xdotool->waitForFinished(10000);
    EXPECT_EQ(PF_Wnd::fCurDragData, nullptr);
}
