/*
 * Builds a style panel around a real document and drives it by messages, as the tests that include
 * it do. SetUp points the resources at the source tree, resets the globals, then swaps in fonts
 * and a screen hook. A test fills fDoc with layers, shapes or styles, calls MakePanel and sends
 * commands to the panel. The panel reads globals and preferences while it is built, so these are
 * set before MakePanel. TearDown goes backwards: the panel first, then its document, the brushes,
 * the fonts and the application, because the earlier ones point into the later ones.
 */
#pragma once
// The style panel under test: a document, DejaVu interface fonts and the panel
// in a layer of a state-only window whose messages are logged. The screen
// height the docking rule reads is the test's.
#include "m_brush.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_wnd.h"
#include "stylewnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class StyleLoggingWnd : public PF_Wnd {
public:
    // The base class is not called, so a refresh that the panel asks its window for ends here; a
    // test that needs one sends it to the panel itself.
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

// A global, because the screen hook is a plain function pointer and its lambda cannot capture the
// fixture.
inline int gTestScreenHeight = 1024;

class StylePanelTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Copied into a string, since the setenv that follows may invalidate the pointer getenv
        // gave.
        fSavedResources = std::getenv("ZAVO_RESOURCES") ? std::getenv("ZAVO_RESOURCES") : "";
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        ASSERT_TRUE(PF_Font::InitFreeType());
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        ASSERT_TRUE(fRegular && fBold) << "the DejaVu fonts are needed";
        // TearDown puts these back by index, so both lists must keep the same order.
        fSavedFonts = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gMenuFont, PF_App::gRegularSmallFont};
        // The globals only borrow the fonts; fRegular and fBold stay the owners.
        PF_App::gRegularFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        fSavedScreen = StyleWnd::sScreenHeight;
        gTestScreenHeight = 1024;
        StyleWnd::sScreenHeight = [](PF_Wnd*, int* height) {
            *height = gTestScreenHeight;
            return true;
        };
        // The palette picture is static and would otherwise carry over from the test before.
        StyleWnd::fPaletteImg.Free();
        fDoc = std::make_unique<ZavoDoc>();
    }
    void TearDown() override
    {
        DropPanel();
        // Objects queued with deleteLater are destroyed here, while the document and the
        // application still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Advance(0.1);
        fDoc.reset();
        while (ZavoGlobals::BrushList.Count() > 0)
            delete static_cast<M_Brush*>(ZavoGlobals::BrushList.RemoveAt(ZavoGlobals::BrushList.Count() - 1));
        StyleWnd::fPaletteImg.Free();
        StyleWnd::sScreenHeight = fSavedScreen;
        PF_App::gRegularFont = fSavedFonts[0];
        PF_App::gBoldFont = fSavedFonts[1];
        PF_App::gMenuFont = fSavedFonts[2];
        PF_App::gRegularSmallFont = fSavedFonts[3];
        fApp.reset();
        setenv("ZAVO_RESOURCES", fSavedResources.c_str(), 1);
        PF_QtApplicationTest::TearDown();
    }

    void DropPanel()
    {
        // A floating panel goes with its own docking window through Discard; one in the holder
        // layer is detached before it is deleted. With fPanel null both branches are skipped, so a
        // second call, or one after a test deleted the panel itself, does no harm.
        if (fPanel && fPanel->FloatingWindow()) {
            fPanel->Discard();
        } else if (fPanel) {
            fHolder->RemoveChild(fPanel);
            delete fPanel;
        }
        fPanel = nullptr;
        fWindow.reset();
    }
    // The panel in a window layer of its own; a panel made before goes.
    StyleWnd* MakePanel(ZavoDoc* doc)
    {
        DropPanel();
        fWindow = std::make_unique<StyleLoggingWnd>();
        fHolder = new PF_Layer;
        fHolder->SetShape(600, 700);
        fWindow->AddLayer(fHolder);
        fPanel = new StyleWnd(fWindow.get(), doc);
        fHolder->AddChild(fPanel);
        return fPanel;
    }
    StyleWnd* MakePanel() { return MakePanel(fDoc.get()); }

    // Named styles "Style 1" to "Style <count>".
    void AddNumberedStyles(int count)
    {
        for (int i = 1; i <= count; ++i) {
            auto* style = new M_Style(0);
            style->fName = ("Style " + std::to_string(i)).c_str();
            fDoc->AddStyle(style);
        }
    }
    MeshLayer* AddVectorLayer()
    {
        auto* layer = new MeshLayer;
        layer->SetName("Vector");
        fDoc->AddLayer(layer);
        fDoc->SetSelLayer(layer, false, false);
        return layer;
    }
    static M_Shape* AddShape(MeshLayer* layer, const char* name, bool selected)
    {
        // A shape needs edges to survive a snapshot: a closed triangle of its own.
        M_Mesh& mesh = *layer->Mesh();
        PF_Vector2 corners[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}};
        mesh.AddLonePoint(corners[0], 0);
        mesh.AppendPoint(corners[1], 0);
        mesh.AppendPoint(corners[2], 0);
        // AddLonePoint starts a curve and AppendPoint extends it, so the last curve is this
        // shape's: the second shape added to an empty layer gets curve 1 and points 3 to 5.
        const int curve = mesh.CountCurves() - 1;
        mesh.Curve(curve)->fClosed = true;
        auto* shape = new M_Shape(0);
        // Three segments, because the closed curve also joins corner 2 back to corner 0.
        for (int segment = 0; segment < 3; ++segment)
            shape->AddEdge(curve, segment);
        shape->fName = name;
        shape->fSelected = selected;
        shape->fHasOutline = true;
        mesh.AddShape(shape);
        return shape;
    }

    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Font> fRegular, fBold;
    std::vector<PF_Font*> fSavedFonts;
    std::string fSavedResources;
    bool (*fSavedScreen)(PF_Wnd*, int*) = nullptr;
    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<StyleLoggingWnd> fWindow;  // owns fHolder
    PF_Layer* fHolder = nullptr;
    StyleWnd* fPanel = nullptr;
};
