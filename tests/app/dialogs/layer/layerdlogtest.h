/*
 * Writes small WAV files and gives dialog tests a fixture that builds the application, fonts and
 * document before each test and takes them down in dependency order. A test usually adds layers,
 * selects them, opens the dialog, then changes fields and presses codes through the helpers. Those
 * helpers reach the dialog through one shared pointer, so OpenDialog has to run first. Results are
 * read back from the document, from a layer's saved text, or from the codes the owner window
 * recorded.
 */
#pragma once
// The layer settings dialog under test: a 640 x 480 document, DejaVu
// interface fonts, and the dialog shown modelessly over an owner window that
// logs the messages the dialog passes on.
#include "layerdlog.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_app.h"
#include "pf_checkbox.h"
#include "pf_font.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "zavodoc.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// A mono 16-bit WAV file at 8000 Hz: `quiet` seconds of silence, then `loud`
// seconds of a 440 Hz tone.
inline void WriteWav(const std::string& path, double quiet, double loud)
{
    constexpr int kRate = 8000;
    std::vector<int16_t> samples(static_cast<size_t>((quiet + loud) * kRate));
    // The vector starts zeroed, so the quiet part needs no writing. With quiet 0.5 and loud 1,
    // there are 12000 samples and the tone starts at index 4000.
    for (size_t i = static_cast<size_t>(quiet * kRate); i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate));
    std::ofstream out(path, std::ios::binary);
    // Both lambdas copy the value's bytes in host order, which matches WAV's little-endian fields
    // on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36. One second of sound is 16000 data bytes, so 16036 is
    // written.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

class DialogOwnerWnd : public PF_Wnd {
public:
    // Keeps only the code, in order of arrival, so nothing depends on the message outliving the
    // call.
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class LayerDlogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        fSavedResources = std::getenv("ZAVO_RESOURCES") ? std::getenv("ZAVO_RESOURCES") : "";
        setenv("ZAVO_RESOURCES", ZAVO_SOURCE_DIR "/resources", 1);
        ZavoGlobals::AssignFreshValues();
        fApp = std::make_unique<PF_App>("Zavo", nullptr, false);
        ASSERT_TRUE(PF_Font::InitFreeType());
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        ASSERT_TRUE(fRegular && fBold) << "the DejaVu fonts are needed";
        // TearDown restores these by index, so the order here must match the one there.
        fSavedFonts = {PF_App::gRegularFont, PF_App::gBoldFont, PF_App::gMenuFont, PF_App::gRegularSmallFont};
        PF_App::gRegularFont = PF_App::gMenuFont = PF_App::gRegularSmallFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        fDoc = std::make_unique<ZavoDoc>();
        fDoc->SetShape(640, 480);
        fDoc->SetFps(24.0f);
    }
    void TearDown() override
    {
        // The dialog was built on the document, so it has to go before the document does.
        CloseDialog();
        fDoc.reset();
        // The globals hold plain pointers to fonts the fixture owns; without this they would
        // dangle once the fixture is destroyed.
        PF_App::gRegularFont = fSavedFonts[0];
        PF_App::gBoldFont = fSavedFonts[1];
        PF_App::gMenuFont = fSavedFonts[2];
        PF_App::gRegularSmallFont = fSavedFonts[3];
        fApp.reset();
        setenv("ZAVO_RESOURCES", fSavedResources.c_str(), 1);
        PF_QtApplicationTest::TearDown();
    }

    // A closed polygon of `corners` points, filled.
    static void AddFilledPolygon(MeshLayer* layer, int corners)
    {
        M_Mesh& mesh = *layer->Mesh();
        for (int i = 0; i < corners; ++i) {
            // Spaces the points evenly on a circle of radius 0.5; four corners land at about (0.5,
            // 0), (0, 0.5), (-0.5, 0) and (0, -0.5).
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
            PF_Vector2 at{0.5f * std::cos(angle), 0.5f * std::sin(angle)};
            if (i == 0)
                mesh.AddLonePoint(at, 0);
            else
                mesh.AppendPoint(at, 0);
        }
        const int curve = mesh.CountCurves() - 1;
        mesh.Curve(curve)->fClosed = true;
        auto* shape = new M_Shape(0);
        // A closed curve has as many segments as points, the last one joining the final point to
        // the first.
        for (int segment = 0; segment < corners; ++segment)
            shape->AddEdge(curve, segment);
        shape->fHasFill = true;
        mesh.AddShape(shape);
    }
    MeshLayer* AddVectorLayer(const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        fDoc->AddLayer(layer);
        return layer;
    }
    // Makes `layers` the selection, the last one current.
    void Select(const std::vector<ZavoLayer*>& layers)
    {
        // The flag is false only for the first layer, which starts a new selection that later ones
        // extend. An empty list makes no call and leaves the selection as it was.
        for (size_t i = 0; i < layers.size(); ++i)
            fDoc->SetSelLayer(layers[i], i > 0, false);
    }
    LayerDlog* OpenDialog()
    {
        CloseDialog();
        fDialog = new LayerDlog(&fOwner, fDoc.get());
        fDialog->DoModeless(false);
        ProcessEvents();
        return fDialog;
    }
    void CloseDialog()
    {
        // Makes the call harmless with no dialog open, as OpenDialog and TearDown both rely on.
        if (!fDialog)
            return;
        PF_Message cancel(PF_Dialog::kCancel);
        fDialog->DialogWindow()->HandleMessage(&cancel);
        // Cleared before events run, since they may destroy the dialog along with its window.
        fDialog = nullptr;
        ProcessEvents();
        // Qt's ordinary event processing can leave deferred deletions pending, so they are flushed
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
    }
    void Press(int what)
    {
        PF_Message message(what);
        fDialog->HandleMessage(&message);
    }
    void Type(LayerDlog::Tab tab, const char* label, const char* text)
    {
        PF_TextControl* field = fDialog->Field(tab, label);
        // A failed assertion returns from this helper only; the calling test carries on.
        ASSERT_NE(field, nullptr) << label;
        field->SetValue(text, false, false);
    }
    void Tick(LayerDlog::Tab tab, const char* label, bool on)
    {
        PF_CheckBox* box = fDialog->CheckBox(tab, label);
        ASSERT_NE(box, nullptr) << label;
        box->SetValue(on, false, false);
    }
    static std::string LayerJSON(ZavoLayer* layer)
    {
        ZavoDocWriter writer(false);
        layer->Save(writer, nullptr);
        return writer.text();
    }

    std::unique_ptr<PF_App> fApp;
    std::unique_ptr<PF_Font> fRegular, fBold;
    std::vector<PF_Font*> fSavedFonts;
    std::string fSavedResources;
    std::unique_ptr<ZavoDoc> fDoc;
    DialogOwnerWnd fOwner;
    LayerDlog* fDialog = nullptr;  // owned by its window
};
