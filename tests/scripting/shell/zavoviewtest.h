#pragma once
// A canvas view drawing in software (no window, no OpenGL) over a document of
// recording layers that log every DrawMe: the layer, its draw mode, the draw
// status, the quality flags and the onion-skin settings the layer saw.
#include "grouplayer.h"
#include "pf_clock.h"
#include "pf_rect.h"
#include "scripttestsupport.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

struct DrawCall {
    std::string layer;
    int mode;
    int status;
    int flags;
    float opacity;
    rgb_color onionColor;
    int frame;
    std::string current;  // the current-layer argument's name; empty for none
    bool openGL;
    int eye;
};

inline std::vector<DrawCall> gDraws;
inline std::vector<std::string> gFrameChanges;

inline DrawCall Record(const char* name, ZavoDoc* doc, XGraphics* g, const ZavoLayerDrawMode* mode,
                       const ZavoLayer* current, const ZavoDrawStatus* status)
{
    return DrawCall{name, *mode, *status, ZavoGlobals::QualityFlags, ZavoGlobals::OnionSkinOpacity,
                    ZavoGlobals::OnionSkinColor, doc->CurrentFrame(), current ? current->Name() : "",
                    g->OpenGLMode(), doc->fStereoEye};
}

class RecordingLayer : public ZavoLayer {
public:
    RecordingLayer(const char* name, int type) : fType(type) { SetName(name); }
    int LayerType() const override { return fType; }
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions*) override
    {
        gDraws.push_back(Record(Name(), doc, g, mode, current, status));
        if (fOnDraw)
            fOnDraw(g);
    }
    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override
    {
        gFrameChanges.push_back(std::string(Name()) + " " + std::to_string(frame));
        ZavoLayer::SetCurFrame(frame, keepValues, muted);
    }
    std::function<void(XGraphics*)> fOnDraw;

private:
    int fType;
};

// A real group (its children evaluate and draw as a group's do) that logs its
// own DrawMe instead of drawing.
class RecordingGroup : public GroupLayer {
public:
    explicit RecordingGroup(const char* name) { SetName(name); }
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions*) override
    {
        gDraws.push_back(Record(Name(), doc, g, mode, current, status));
    }
};

// "name mode" for each DrawMe, in order.
inline std::string Modes(const std::vector<DrawCall>& calls)
{
    std::string text;
    for (const DrawCall& c : calls)
        text += (text.empty() ? "" : " ") + c.layer + std::to_string(c.mode);
    return text;
}

class ZavoViewTest : public ScriptTest {
protected:
    static constexpr int kViewWidth = 320;
    static constexpr int kViewHeight = 180;

    void SetUp() override
    {
        ScriptTest::SetUp();
        ZavoGlobals::AssignFreshValues();
        ZavoGlobals::DisableAllOpenGL = true;
        gDraws.clear();
        gFrameChanges.clear();
        NewDocumentAndView(kViewWidth, kViewHeight);
    }
    void TearDown() override
    {
        fView.reset();
        fDoc.reset();
        ZavoView::sSingleViewport = nullptr;
        ZavoView::sPlaying = nullptr;
        ZavoView::sTimelineHeld = nullptr;
        ZavoView::sDebugMode = nullptr;
        ZavoGlobals::AssignFreshValues();
        ZavoGlobals::Show3DAxes = false;  // settings the fresh values leave as they are
        ZavoGlobals::GridOn = ZavoGlobals::NTSCSafe = ZavoGlobals::HideOffscreen = false;
        ScriptTest::TearDown();
    }
    // A view leaves its document when it goes: the old view goes before its document.
    void NewDocumentAndView(int width, int height)
    {
        fView.reset();
        fDoc = std::make_unique<ZavoDoc>();
        MakeView(width, height);
    }
    void MakeView(int width, int height)
    {
        fView.reset();
        fView = std::make_unique<ZavoView>(PF_Rect(0, 0, width - 1, height - 1), fDoc.get(), 0, false);
    }
    RecordingLayer* Add(const char* name, int type = LT_VECTOR)
    {
        auto* layer = new RecordingLayer(name, type);
        fDoc->AddLayer(layer);
        fDoc->DepthSort();
        return layer;
    }
    // One pass, its DrawMe calls alone.
    std::vector<DrawCall> Pass()
    {
        gDraws.clear();
        fView->DrawViewContents();
        return gDraws;
    }
    // A pixel of the drawing target (view pixels at scale 1).
    rgb_color Pixel(int x, int y) const
    {
        const PF_image& image = fView->Graphics()->fImage;
        const uint8_t* p = image.fPixels + static_cast<ptrdiff_t>(y) * image.fRowBytes + 4 * x;
        return rgb_color{p[1], p[2], p[3], p[0]};
    }

    std::unique_ptr<ZavoDoc> fDoc;
    std::unique_ptr<ZavoView> fView;
};

inline std::ostream& operator<<(std::ostream& out, const rgb_color& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
