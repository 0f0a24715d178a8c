#pragma once
// The layers panel under test: a document, the program's own resource images
// and DejaVu interface fonts, and the panel in a layer of a state-only
// window, whose messages (the ones the panel passes on) are logged.
#include "grouplayer.h"
#include "layerwnd.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tableitem.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Collects the what codes the panel passes on to its window.
class PanelLoggingWnd : public PF_Wnd {
public:
    void HandleMessage(PF_Message* message) override
    {
        fCodes.push_back(message->fWhat);
        if (fOnMessage)
            fOnMessage(message->fWhat);
    }
    std::vector<int> fCodes;
    // What the window does on a message, as the document window's tools do.
    std::function<void(int)> fOnMessage;
};

class LayerPanelTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fSavedResources = std::getenv("ZAVO_RESOURCES") ? std::getenv("ZAVO_RESOURCES") : "";
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        LayerWnd::sHideBoneGroupLayers = false;
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        ASSERT_TRUE(PF_Font::InitFreeType());
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        fItalic.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleItalic, false));
        ASSERT_TRUE(fRegular && fBold && fItalic) << "the DejaVu fonts are needed";
        fSavedFonts = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gItalicFont, PF_App::gMenuFont,
                       PF_App::gRegularSmallFont};
        PF_App::gRegularFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        PF_App::gItalicFont = fItalic.get();
        fDoc = std::make_unique<ZavoDoc>();
    }
    void TearDown() override
    {
        DropPanel();
        // Floating panels' windows close once the loop is idle.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Advance(0.1);
        fDoc.reset();
        PF_App::gRegularFont = fSavedFonts[0];
        PF_App::gBoldFont = fSavedFonts[1];
        PF_App::gItalicFont = fSavedFonts[2];
        PF_App::gMenuFont = fSavedFonts[3];
        PF_App::gRegularSmallFont = fSavedFonts[4];
        fApp.reset();
        setenv("ZAVO_RESOURCES", fSavedResources.c_str(), 1);
        PF_QtApplicationTest::TearDown();
    }

    MeshLayer* AddVectorLayer(const char* name, GroupLayer* group = nullptr)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        if (group)
            group->AddLayer(layer);
        else
            fDoc->AddLayer(layer);
        return layer;
    }
    GroupLayer* AddGroup(const char* name, GroupLayer* group = nullptr)
    {
        auto* layer = new GroupLayer;
        layer->SetName(name);
        if (group)
            group->AddLayer(layer);
        else
            fDoc->AddLayer(layer);
        return layer;
    }

    void DropPanel()
    {
        if (fPanel && fHolder)
            fHolder->RemoveChild(fPanel);
        delete fPanel;
        fPanel = nullptr;
        fWindow.reset();
    }
    // The panel in a window layer of its own; a panel made before goes.
    LayerWnd* MakePanel(int width = 320, int height = 400)
    {
        DropPanel();
        fWindow = std::make_unique<PanelLoggingWnd>();
        fHolder = new PF_Layer;
        fHolder->SetShape(width, height);
        fWindow->AddLayer(fHolder);
        fPanel = new LayerWnd(fWindow.get(), fDoc.get());
        fPanel->SetShape(width, height);
        fHolder->AddChild(fPanel);
        fPanel->RefreshLayersTable();
        return fPanel;
    }

    // The names of the shown rows, top to bottom.
    std::vector<std::string> ShownNames() const
    {
        std::vector<std::string> names;
        PF_Table* table = fPanel->Table();
        for (int i = 0; i < table->CountVisibleRows(); ++i)
            names.emplace_back(static_cast<ZavoLayer*>(table->VisibleRowAt(i)->fObject)->Name());
        return names;
    }
    std::vector<std::string> ColumnIDs() const
    {
        std::vector<std::string> ids;
        for (int i = 0; i < fPanel->Table()->CountColumns(); ++i)
            ids.emplace_back(fPanel->Table()->ColumnAt(i)->fIdentifier.Buffer());
        return ids;
    }
    // Names of a container's children, back to front.
    static std::vector<std::string> ChildNames(const GroupLayer* group)
    {
        std::vector<std::string> names;
        for (int i = 0; i < group->CountLayers(); ++i)
            names.emplace_back(group->Layer(i)->Name());
        return names;
    }

    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Font> fRegular, fBold, fItalic;
    std::vector<PF_Font*> fSavedFonts;
    std::string fSavedResources;
    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<PanelLoggingWnd> fWindow;  // owns fHolder
    PF_Layer* fHolder = nullptr;
    LayerWnd* fPanel = nullptr;  // owned here, taken out of the holder first
};
