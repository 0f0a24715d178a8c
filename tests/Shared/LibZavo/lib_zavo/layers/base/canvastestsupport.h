#pragma once

#include "layertestsupport.h"
#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "xgraphics.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One DrawMe call as a canvas leaf saw it.
struct CanvasCall {
    const ZavoLayer* layer;
    int mode;
    const ZavoDrawStatus* status;
};

// A leaf that the canvas draws as a filled rectangle in its own coordinates,
// choosing the draw mode from its masking mode as leaf layers do (the
// parent's masking mode when the parent has no group mask of its own), and
// logging every call. In the overlay pass (mode 2) it draws nothing, like a
// leaf without an overlay. Never of vector type: the layer base takes those for
// vector layers.
class CanvasLeaf : public TestLayer {
public:
    explicit CanvasLeaf(std::vector<CanvasCall>* log = nullptr, rgb_color colour = {255, 0, 0, 255}) : fLog(log)
    {
        fColour = colour;
    }
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image*, ZavoLayerDrawMode* mode, ZavoLayer*,
                ZavoDrawStatus* status, ZavoRenderOptions*) override
    {
        if (fLog)
            fLog->push_back({this, *mode, status});
        if (*mode == 2)
            return;
        g->Push();
        PF_Matrix m;
        GetLayerTransform(doc ? doc->CurrentFrame() : 0, &m, doc);
        g->ApplyMatrix(m);
        ChooseDrawMode(g);
        g->SetColor(fColour);
        PF_Vector2 corners[5] = {{fLeft, fBottom}, {fRight, fBottom}, {fRight, fTop}, {fLeft, fTop}, {fLeft, fBottom}};
        g->BeginShape();
        for (int i = 0; i < 4; ++i)
            g->AddLine(&corners[i], 0.0f, 1.0f);
        g->EndShape();
        g->SetDrawMode(1);
        g->Pop();
    }

    std::vector<CanvasCall>* fLog;

private:
    void ChooseDrawMode(XGraphics* g) const
    {
        if (!(fQualityFlags & LDQ_MASKING) || !(ZavoGlobals::QualityFlags & LDQ_MASKING)) {
            g->SetDrawMode(1);
            return;
        }
        const bool fromParent = Parent() && Parent()->GetGroupMask() == GroupLayer::GROUP_MASK_NONE;
        const int masking = fromParent ? Parent()->fMasking : fMasking;
        static const unsigned kDrawModes[] = {4, 1, 12, 20, 8, 16, 12, 8};
        if (masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS)
            g->ClearMask();
        g->SetDrawMode(masking >= 0 && masking <= 7 ? kDrawModes[masking] : 4);
    }
};

// A software context over a white picture of size x size; one layer unit is
// half the picture's height, y up, the origin in the middle.
struct CanvasPicture {
    explicit CanvasPicture(int size = 100)
    {
        ZavoGlobals::ElemCol = {35, 199, 187, 255};
        ZavoGlobals::SelCol = {255, 0, 0, 255};
        ZavoGlobals::InacCol = {203, 152, 152, 255};
        EXPECT_EQ(image.Initialize(size, size, 32), 0);
        Clear();
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&image), 0);
        g.ResetTransformMatrix();
        g.BeginDraw();
    }
    void Clear() { PF_ImageOps::Clear(&image, rgb_color{255, 255, 255, 255}); }
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(image.ReadColor(x, y, &c));
        return c;
    }
    // The pixel at layer coordinates (x, y) of the unit square view.
    rgb_color AtUnits(float x, float y) const
    {
        const float half = image.fHeight / 2.0f;
        return At(static_cast<int>(half + x * half), static_cast<int>(half - y * half));
    }
    int CountColour(rgb_color c) const
    {
        int n = 0;
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                n += At(x, y) == c ? 1 : 0;
        return n;
    }
    int CountNotWhite() const
    {
        return image.fWidth * image.fHeight - CountColour(rgb_color{255, 255, 255, 255});
    }
    bool SameAs(const CanvasPicture& other) const
    {
        for (int y = 0; y < image.fHeight; ++y)
            for (int x = 0; x < image.fWidth; ++x)
                if (!(At(x, y) == other.At(x, y)))
                    return false;
        return true;
    }

    PF_BaseImage image;
    XGraphics g;
};

// Draws a layer on the canvas from a starting draw mode; answers the mode after it.
inline int DrawOnCanvas(ZavoLayer& layer, ZavoDoc* doc, XGraphics* g, int mode, ZavoLayer* current,
                        ZavoDrawStatus* status = nullptr)
{
    ZavoDrawStatus idle = 0;
    layer.DrawMe(doc, g, nullptr, &mode, current, status ? status : &idle, nullptr);
    return mode;
}

// Restores the global display flags at the end of a test.
struct QualityFlagsScope {
    QualityFlagsScope() : saved(ZavoGlobals::QualityFlags) {}
    ~QualityFlagsScope() { ZavoGlobals::QualityFlags = saved; }
    int saved;
};
