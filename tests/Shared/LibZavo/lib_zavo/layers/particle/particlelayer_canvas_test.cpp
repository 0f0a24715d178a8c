// The particle layer on the editing canvas: preview particles drawn as their
// template, the template alone while it is edited, and the emitter in mode 2.
#include "particlelayer.h"

#include "canvastestsupport.h"
#include "meshlayer.h"
#include "switchlayer.h"
#include "otherlayerstestsupport.h"
#include "pf_rect.h"
#include "zavodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kAllShown = LDQ_WIREFRAME | LDQ_FILLS | LDQ_OUTLINES | LDQ_MASKING;

// A particle layer of one small square template in a document, stepped to `frame`.
struct ParticleDoc {
    ParticleDoc(int count, int preview)
    {
        ZavoGlobals::QualityFlags = kAllShown;
        layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        leaf = new CanvasLeaf(&log);
        leaf->fLeft = leaf->fBottom = -0.02f;
        leaf->fRight = leaf->fTop = 0.02f;
        layer->AddLayer(leaf);
        layer->fFreeFloating = false;
        layer->fOrientParticles = false;
        layer->fVelocity = 4.0f;
        layer->SetNumParticles(count, preview);
        layer->FinalizeSettings();
        doc.AddLayer(layer);
    }
    void StepTo(int frame)
    {
        for (int f = 0; f <= frame; ++f)
            doc.SetCurFrame(f, false, kMuteHonoured);
    }
    int ExpectedDraws(bool atStart) const
    {
        int n = 0;
        for (int i = 0; i < layer->NumParticles(); ++i) {
            const auto& p = layer->ParticleAt(i);
            n += (p.fActive || atStart) && p.fShown && p.fTemplate ? 1 : 0;
        }
        return n;
    }

    QualityFlagsScope flags;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    ParticleLayer* layer;
    CanvasLeaf* leaf;
};

TEST(ParticleCanvas, ThePreviewParticlesDrawAsTheirTemplate)
{
    ParticleDoc rig(40, 6);
    rig.StepTo(12);
    CanvasPicture picture(200);
    std::vector<PF_Vector3> places;
    for (int i = 0; i < rig.layer->NumParticles(); ++i) {
        const auto& p = rig.layer->ParticleAt(i);
        if (p.fActive && p.fShown)
            places.push_back(p.fPos);
    }
    EXPECT_EQ(DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, nullptr), 0);
    EXPECT_EQ(static_cast<int>(rig.log.size()), rig.ExpectedDraws(false));
    EXPECT_GT(rig.log.size(), 0u);
    EXPECT_LE(rig.log.size(), 6u);
    for (const PF_Vector3& at : places) {
        if (std::max(std::abs(at.x), std::abs(at.y)) > 0.95f)
            continue;  // out of the picture
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        EXPECT_EQ(picture.AtUnits(at.x, at.y), (rgb_color{255, 0, 0, 255}));
    }
}

TEST(ParticleCanvas, AtFrameZeroEveryShownRecordIsDrawn)
{
    ParticleDoc rig(30, 30);
    rig.layer->fFullSpeedStart = false;
    rig.layer->FinalizeSettings();
    rig.StepTo(0);
    CanvasPicture picture;
    DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, nullptr);
    EXPECT_EQ(static_cast<int>(rig.log.size()), rig.ExpectedDraws(true));
    EXPECT_GT(rig.ExpectedDraws(true), rig.ExpectedDraws(false));
}

TEST(ParticleCanvas, AnEditedTemplateDrawsAloneInItsPlace)
{
    ParticleDoc rig(20, 20);
    rig.StepTo(8);
    CanvasPicture picture;
    EXPECT_EQ(DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 0, rig.leaf), 3);
    ASSERT_EQ(rig.log.size(), 1u);
    EXPECT_EQ(rig.log[0].mode, 1);
    const PF_Matrix identity;
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(rig.leaf->fPlacementMatrix.m[k], identity.m[k]);
    EXPECT_EQ(picture.AtUnits(0.0f, 0.0f), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(picture.CountColour(rgb_color{255, 0, 0, 255}), picture.CountNotWhite());
}

// A template shows by its flags: hidden, or switched off at the particle's
// time, nowhere; render-only in the render and the canvas's preview modes
// only; edit-only on the canvas outside those modes only.
TEST(ParticleCanvas, TemplatesShowWhereTheirFlagsSay)
{
    const struct {
        const char* what;
        void (*set)(ZavoLayer&);
        bool canvas, preview, render;
    } kCases[] = {
        {"a plain template", [](ZavoLayer&) {}, true, true, true},
        {"hidden", [](ZavoLayer& t) { t.fVisible = false; }, false, false, false},
        {"switched off", [](ZavoLayer& t) { t.fVisibility.SetValue(0, false); }, false, false, false},
        {"render-only", [](ZavoLayer& t) { t.fRenderOnly = true; }, false, true, true},
        {"edit-only", [](ZavoLayer& t) { t.fEditOnly = true; }, true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ParticleDoc rig(12, 12);
        rig.StepTo(6);
        const auto live = static_cast<size_t>(rig.ExpectedDraws(false));
        ASSERT_GT(live, 0u);
        c.set(*rig.leaf);
        for (const int mode : {0, 4}) {
            SCOPED_TRACE(mode);
            rig.log.clear();
            CanvasPicture picture;
            DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, mode, nullptr);
            EXPECT_EQ(rig.log.size(), (mode == 0 ? c.canvas : c.preview) ? live : 0u);
        }
        RenderRig render(16, 16);
        rig.leaf->fPassesDrawn = 0;
        rig.layer->RenderMe(&rig.doc, &render.g, &render.target, nullptr, 0, &render.options);
        EXPECT_EQ(static_cast<size_t>(rig.leaf->fPassesDrawn), c.render ? live : 0u);
    }
}

TEST(ParticleCanvas, TheOverlayPassShowsTheEmitter)
{
    ParticleDoc rig(20, 20);
    rig.layer->fSourceDimensions = PF_Vector3(0.8f, 0.4f, 0.0f);
    rig.StepTo(8);
    CanvasPicture picture;
    EXPECT_EQ(DrawOnCanvas(*rig.layer, &rig.doc, &picture.g, 2, rig.layer), 2);
    EXPECT_TRUE(rig.log.empty());  // no particles
    int left = 100, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (!(picture.At(x, y) == rgb_color{255, 255, 255, 255})) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // The ellipse spans 0.8 by 0.4 units around the origin: 40 by 20 pixels.
    EXPECT_NEAR(left, 30, 1);
    EXPECT_NEAR(right, 70, 1);
    EXPECT_NEAR(top, 40, 1);
    EXPECT_NEAR(bottom, 60, 1);
    // The ellipse's right end in the element colour; the centre holds the origin cross.
    rgb_color end = picture.At(right, 50);
    if (end == rgb_color{255, 255, 255, 255})
        end = picture.At(right, 49);
    EXPECT_LT(end.r, end.g);
    EXPECT_FALSE(picture.At(50, 50) == (rgb_color{255, 255, 255, 255}));
}

// Pixels of the base square's outline (0.6 units wide, around the origin)
// drawn in neither the background nor the particles' red.
int OutlinePixels(const CanvasPicture& picture)
{
    int n = 0;
    for (int i = 20; i <= 80; ++i)
        for (const rgb_color c : {picture.At(i, 35), picture.At(35, i), picture.At(i, 65), picture.At(65, i)})
            n += c == rgb_color{255, 255, 255, 255} || c == rgb_color{255, 0, 0, 255} ? 0 : 1;
    return n;
}

TEST(ParticleCanvas, TheBaseOutlineShowsInOnionSkinsAndWhileItsPathsShow)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.3f);
    base->fQualityFlags = LDQ_FILLS | LDQ_OUTLINES;  // its own paths hidden
    layer->AddLayer(base);
    auto* leaf = new CanvasLeaf(&log);
    leaf->fLeft = leaf->fBottom = -0.01f;
    leaf->fRight = leaf->fTop = 0.01f;
    layer->AddLayer(leaf);
    layer->fUseBaseAsSource = true;
    layer->SetNumParticles(4, 4);
    layer->FinalizeSettings();
    doc.AddLayer(layer);
    doc.SetCurFrame(0, false, kMuteHonoured);

    const auto outline = [&](int mode, ZavoLayer* current) {
        CanvasPicture picture;
        DrawOnCanvas(*layer, &doc, &picture.g, mode, current);
        return OutlinePixels(picture);
    };
    EXPECT_EQ(outline(0, nullptr), 0);
    EXPECT_GT(outline(8, nullptr), 40);
    EXPECT_EQ(outline(8, layer), 0);  // the current particle layer shows its emitter instead
    base->fQualityFlags |= LDQ_WIREFRAME;
    EXPECT_GT(outline(0, nullptr), 40);
    ZavoGlobals::QualityFlags = kAllShown & ~LDQ_WIREFRAME;
    EXPECT_EQ(outline(0, nullptr), 0);
}

// The outline stands where the base layer's own transform puts its shapes,
// where the particles are born, not where its points lie untransformed.
TEST(ParticleCanvas, TheBaseOutlineFollowsTheBaseLayersTransform)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.3f);
    base->fTranslation.SetValue(0, PF_Vector3(0.5f, 0.0f, 0.0f));  // spans 0.2 .. 0.8 across
    layer->AddLayer(base);
    layer->AddLayer(new CanvasLeaf(&log));
    layer->fUseBaseAsSource = true;
    layer->fRandomSeed = 5;
    layer->SetNumParticles(4, 4);
    layer->FinalizeSettings();
    doc.AddLayer(layer);
    doc.SetCurFrame(0, false, kMuteHonoured);
    CanvasPicture picture;
    DrawOnCanvas(*layer, &doc, &picture.g, 8, nullptr);
    const auto drawnIn = [&picture](int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = fromX; x < toX; ++x)
                n += picture.At(x, y) == rgb_color{255, 255, 255, 255} || picture.At(x, y) == rgb_color{255, 0, 0, 255}
                         ? 0
                         : 1;  // neither the background nor a particle
        return n;
    };
    EXPECT_EQ(drawnIn(0, 55), 0);
    EXPECT_GT(drawnIn(55, 95), 40);
}

// A current particle layer emitting from its base shows, in the overlay
// pass, the base child's shapes as the current layer's instead of the source
// ellipse, and no particles.
TEST(ParticleCanvas, TheOverlayPassShowsTheBaseShapesAsTheSource)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    layer->AddLayer(FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.3f));  // edges at 35 and 65
    layer->AddLayer(new CanvasLeaf(&log));
    layer->fSourceDimensions = PF_Vector3(1.6f, 0.2f, 0.0f);  // ends at x = 10 and 90, within y = 45 .. 55
    layer->SetNumParticles(10, 10);
    layer->FinalizeSettings();
    doc.AddLayer(layer);
    doc.SetCurFrame(3, false, kMuteHonoured);
    const auto overlay = [&](bool fromBase) {
        layer->fUseBaseAsSource = fromBase;
        layer->FinalizeSettings();
        log.clear();
        CanvasPicture picture;
        EXPECT_EQ(DrawOnCanvas(*layer, &doc, &picture.g, 2, layer), 2);
        EXPECT_TRUE(log.empty());  // no particles
        const auto drawn = [&picture](int x, int y) { return picture.At(x, y) == rgb_color{255, 255, 255, 255} ? 0 : 1; };
        int squareEdges = 0, ellipseEnds = 0;
        for (int x = 40; x <= 60; ++x)
            squareEdges += drawn(x, 35) + drawn(x, 34) + drawn(x, 65) + drawn(x, 64);
        for (int y = 44; y <= 56; ++y)
            ellipseEnds += drawn(10, y) + drawn(11, y) + drawn(89, y) + drawn(90, y);
        return std::make_pair(squareEdges, ellipseEnds);
    };
    const auto [noSquare, ellipseEnds] = overlay(false);
    EXPECT_EQ(noSquare, 0);
    EXPECT_GT(ellipseEnds, 0);
    const auto [squareEdges, noEllipse] = overlay(true);
    EXPECT_GT(squareEdges, 30);
    EXPECT_EQ(noEllipse, 0);
}

// Particle layers inside particle layers multiply their previews: a paint of
// the outer one draws no more particles than one layer can preview, and the
// next paint draws as many again.
TEST(ParticleCanvas, NestedPreviewsDrawABoundedNumberOfParticles)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    std::vector<CanvasCall> log;
    ZavoDoc doc;
    auto* outer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    auto* inner = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    inner->AddLayer(new CanvasLeaf(&log));
    inner->SetNumParticles(400, 400);
    inner->FinalizeSettings();
    outer->AddLayer(inner);
    outer->SetNumParticles(400, 400);
    outer->FinalizeSettings();
    doc.AddLayer(outer);
    doc.SetCurFrame(0, false, kMuteHonoured);  // every shown record draws at frame 0
    const auto paint = [&](ZavoLayer* layer) {
        log.clear();
        CanvasPicture picture;
        DrawOnCanvas(*layer, &doc, &picture.g, 0, nullptr);
        return static_cast<long long>(log.size());
    };
    // The outer layer's own particles count too: at most one for each of its records.
    const long long first = paint(outer);
    EXPECT_LE(first, ParticleLayer::kMaxCanvasParticles);
    EXPECT_GE(first, ParticleLayer::kMaxCanvasParticles - 400);
    EXPECT_EQ(paint(outer), first);
    EXPECT_EQ(paint(inner), 400);  // drawn alone (picking does), a paint of its own
}

// With paths alone shown, the base outline follows the document's current
// layer: a frame-by-frame switch layer stands for the child it shows.
TEST(ParticleCanvas, TheBaseOutlineShowsWhileTheSwitchShowingTheLayerIsCurrent)
{
    const struct {
        const char* what;
        bool frameByFrame;
        bool shown;
    } cases[] = {
        {"a frame-by-frame switch", true, true},
        {"a plain switch", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QualityFlagsScope flags;
        ZavoGlobals::QualityFlags = LDQ_WIREFRAME;
        ZavoDoc doc;
        auto* parent = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        parent->SetFBFLayer(c.frameByFrame);
        doc.AddLayer(parent);
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        MeshLayer* base = FilledSquareLayer("base", rgb_color{0, 0, 255, 255}, 0.3f);
        base->fQualityFlags = LDQ_FILLS | LDQ_OUTLINES;
        layer->AddLayer(base);
        std::vector<CanvasCall> log;
        auto* leaf = new CanvasLeaf(&log);
        leaf->fLeft = leaf->fBottom = -0.01f;
        leaf->fRight = leaf->fTop = 0.01f;
        layer->AddLayer(leaf);
        layer->fUseBaseAsSource = true;
        layer->SetNumParticles(4, 4);
        layer->FinalizeSettings();
        parent->AddLayer(layer);
        doc.SetSelLayer(parent, false, false);
        doc.SetCurFrame(0, false, kMuteHonoured);
        CanvasPicture picture;
        DrawOnCanvas(*layer, &doc, &picture.g, 0, nullptr);
        EXPECT_EQ(OutlinePixels(picture) > 40, c.shown);
    }
}

// Each particle shows its template as at the particle's own time, on the
// canvas and in renders: a switch template, alone or inside a group, shows
// the child keyed for that time, not the one of the document's frame.
TEST(ParticleCanvas, TemplatesShowTheirParticlesTime)
{
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "a switch inside a group" : "a switch");
        QualityFlagsScope flags;
        ZavoGlobals::QualityFlags = kAllShown;
        std::vector<CanvasCall> log;
        RenderRig rig(16, 16);
        auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        auto* closed = new CanvasLeaf(&log, rgb_color{255, 0, 0, 255});
        auto* open = new CanvasLeaf(&log, rgb_color{0, 0, 255, 255});
        closed->SetName("closed");
        open->SetName("open");
        mouth->AddLayer(closed);
        mouth->AddLayer(open);
        mouth->fSwitchValues.SetValue(0, "closed");
        mouth->fSwitchValues.SetValue(5, "open");
        ZavoLayer* shape = mouth;
        if (grouped) {
            shape = GroupLayer::newGroupLayer();
            static_cast<GroupLayer*>(shape)->AddLayer(mouth);
        }
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        layer->AddLayer(shape);
        layer->fRandomSeed = 3;
        layer->fRandomStartTime = true;
        layer->SetNumParticles(1, 1);
        layer->FinalizeSettings();
        rig.doc.AddLayer(layer);
        rig.doc.SetCurFrame(1, false, kMuteHonoured);
        const auto& p = layer->ParticleAt(0);
        ASSERT_TRUE(p.fActive);
        ASSERT_GE(p.fTime, 5) << "the seed gives a start time past the key of the open mouth";

        CanvasPicture picture;
        DrawOnCanvas(*layer, &rig.doc, &picture.g, 0, nullptr);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].layer, open);
        rig.Render(layer, 1);
        EXPECT_EQ(open->fPassesDrawn, 1);
        EXPECT_EQ(closed->fPassesDrawn, 0);
        EXPECT_EQ(mouth->CurFrame(), p.fTime) << "the template stays at the particle's time";

        // A dissolve half way to a key after the particle's time shows both
        // children, the incoming one as at that key; the document stays.
        mouth->fSwitchValues.DeleteKey(5);
        mouth->fSwitchValues.SetValue(p.fTime + 4, "open");
        InterpSetting dissolve;
        mouth->fSwitchValues.GetKeyInterp(0, dissolve);
        dissolve.interpMode = 100;
        dissolve.hold = 8;
        mouth->fSwitchValues.SetKeyInterp(0, dissolve);
        rig.Render(layer, 1);
        EXPECT_EQ(closed->fPassesDrawn, 1);
        EXPECT_EQ(open->fPassesDrawn, 2);
        EXPECT_EQ(open->CurFrame(), p.fTime + 4);
        EXPECT_EQ(mouth->CurFrame(), p.fTime);
        EXPECT_EQ(rig.doc.CurrentFrame(), 1);
    }
}

// At the document's first frame, where a switch takes its value afresh for
// editing, a particle's switch still shows the child of the particle's time.
TEST(ParticleCanvas, SwitchTemplatesShowTheirParticlesTimeAtTheFirstFrame)
{
    QualityFlagsScope flags;
    ZavoGlobals::QualityFlags = kAllShown;
    std::vector<CanvasCall> log;
    RenderRig rig(16, 16);
    auto* mouth = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* closed = new CanvasLeaf(&log, rgb_color{255, 0, 0, 255});
    auto* open = new CanvasLeaf(&log, rgb_color{0, 0, 255, 255});
    closed->SetName("closed");
    open->SetName("open");
    mouth->AddLayer(closed);
    mouth->AddLayer(open);
    mouth->fSwitchValues.SetValue(0, "closed");
    mouth->fSwitchValues.SetValue(2048, "open");
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    layer->AddLayer(mouth);
    layer->fRandomSeed = 3;
    layer->fRandomStartTime = true;
    layer->SetNumParticles(12, 12);
    layer->FinalizeSettings();
    rig.doc.AddLayer(layer);
    rig.doc.SetCurFrame(0, false, kMuteHonoured);
    std::vector<const ZavoLayer*> want;
    for (int i = 0; i < layer->NumParticles(); ++i) {
        const auto& p = layer->ParticleAt(i);
        if (p.fShown && p.fTemplate)
            want.push_back(p.fTime < 2048 ? closed : open);
    }
    ASSERT_NE(std::count(want.begin(), want.end(), open), 0);
    ASSERT_NE(std::count(want.begin(), want.end(), closed), 0);

    CanvasPicture picture;
    DrawOnCanvas(*layer, &rig.doc, &picture.g, 0, nullptr);
    std::vector<const ZavoLayer*> drawn;
    for (const CanvasCall& call : log)
        drawn.push_back(call.layer);
    std::sort(want.begin(), want.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, want);
}

}  // namespace

// Settings from a damaged file or a script (NaN, infinities, lifetimes at the
// ends of the int range) evaluate, draw and render forwards and backwards
// without a fault; a NaN source leaves no record outside the order either.
TEST(ParticleCanvas, HostileSettingsDrawAndRender)
{
    static constexpr float sNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float sInf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        void (*spoil)(ParticleLayer&);
    };
    const Row rows[] = {
        {"NaN velocity", [](ParticleLayer& l) { l.SetVelocity(sNaN, sNaN); }},
        {"infinite acceleration", [](ParticleLayer& l) { l.SetAcceleration(sInf, sInf); }},
        {"NaN source with depth", [](ParticleLayer& l) { l.SetSourceDimensions(PF_Vector3(sNaN, sNaN, sNaN)); }},
        {"infinite source", [](ParticleLayer& l) { l.SetSourceDimensions(PF_Vector3(sInf, -sInf, sInf)); }},
        {"NaN damping and direction", [](ParticleLayer& l) { l.SetDamping(sNaN); l.SetDirection(sNaN, sInf); }},
        {"lowest lifetime", [](ParticleLayer& l) { l.SetLifetime(std::numeric_limits<int>::min()); }},
        {"highest lifetime", [](ParticleLayer& l) { l.SetLifetime(std::numeric_limits<int>::max()); }},
        {"NaN base shape", [](ParticleLayer& l) {
             l.SetUseBaseLayerAsSource(true);
             static_cast<MeshLayer*>(l.Layer(0))->fMesh.Curve(0)->Point(0)->SetPos(PF_Vector2(sNaN, sNaN), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QualityFlagsScope flags;
        ZavoGlobals::QualityFlags = kAllShown;
        RenderRig rig(32, 32);
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        layer->AddLayer(FilledSquareLayer("base", rgb_color{255, 0, 0, 255}, 0.1f));
        layer->AddLayer(FilledSquareLayer("spark", rgb_color{0, 0, 255, 255}, 0.02f));
        layer->SetNumParticles(200, 50);
        row.spoil(*layer);
        layer->FinalizeSettings();
        rig.doc.AddLayer(layer);
        for (const int frame : {0, 1, 2, 40, 3, 1, 0, std::numeric_limits<int>::max() - 1}) {
            rig.Render(layer, frame);
            CanvasPicture picture;
            DrawOnCanvas(*layer, &rig.doc, &picture.g, 0, nullptr);
            DrawOnCanvas(*layer, &rig.doc, &picture.g, 2, layer);
        }
    }
}

namespace {

// One particle of a square template, born at frame 1 at the layer's origin
// with the given heading and speed, in a render of 64 x 64 pixels (one layer
// unit a pixel, y down) standing at (10, 32) until frame 1.
struct OneParticleRender {
    OneParticleRender(float heading, float speed, const PF_Vector2& templateHalfSize)
    {
        layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        spark = FullFrameLayer("spark", rgb_color{0, 0, 255, 255});
        spark->fLeft = -templateHalfSize.x;
        spark->fRight = templateHalfSize.x;
        spark->fBottom = -templateHalfSize.y;
        spark->fTop = templateHalfSize.y;
        layer->AddLayer(spark);
        layer->fStartDirection = heading;
        layer->fStartSpread = 0.0f;
        layer->fVelocity = speed;
        layer->fVelocitySpread = 0.0f;
        layer->fAccelRate = 0.0f;
        layer->fSourceDimensions = PF_Vector3(0.0f, 0.0f, 0.0f);
        layer->fEvenlySpaced = true;  // born at frame 1
        layer->fLifetime = 100;
        layer->fFullSpeedStart = false;
        layer->fTranslation.SetValue(0, PF_Vector3(10.0f, 32.0f, 0.0f));
        layer->fTranslation.SetValue(1, PF_Vector3(10.0f, 32.0f, 0.0f));
        layer->SetNumParticles(1, 1);
        layer->FinalizeSettings();
        rig.doc.AddLayer(layer);
    }
    // The rendered template's pixels at `frame`, rendered frame by frame.
    PF_Rect CoveredAt(int frame)
    {
        for (int f = 0; f <= frame; ++f)
            rig.Render(layer, f);
        PF_Rect covered(64, 64, -1, -1);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (rig.Pixel(x, y)[0] > 0)
                    covered = PF_Rect(std::min(covered.left, x), std::min(covered.top, y),
                                      std::max(covered.right, x), std::max(covered.bottom, y));
        return covered;
    }

    RenderRig rig{64, 64};
    ParticleLayer* layer;
    TestLayer* spark;
};

}  // namespace

// A free-floating particle stays where it was born when the layer moves on;
// otherwise the layer carries it. An oriented particle turns its template's
// up towards its heading.
TEST(ParticleRender, ParticlesLieAndFaceAsTheirSettingsSay)
{
    const struct {
        const char* what;
        bool freeFloating;
        float movedTo;  // the layer's x at frame 10
        int centreX;
    } kPlaces[] = {
        {"free floating", true, 50.0f, 10},
        {"carried by the layer", false, 50.0f, 50},
    };
    for (const auto& c : kPlaces) {
        SCOPED_TRACE(c.what);
        OneParticleRender render(0.0f, 0.0f, PF_Vector2(3.0f, 3.0f));
        render.layer->fFreeFloating = c.freeFloating;
        render.layer->fTranslation.SetValue(10, PF_Vector3(c.movedTo, 32.0f, 0.0f));
        const PF_Rect covered = render.CoveredAt(10);
        EXPECT_NEAR((covered.left + covered.right) / 2.0, c.centreX, 1.0);
        EXPECT_NEAR((covered.top + covered.bottom) / 2.0, 32.0, 1.0);
    }

    const struct {
        const char* what;
        float heading;
        bool wide;
    } kHeadings[] = {
        {"along the template's up", 1.5707964f, false},
        {"across it", 0.0f, true},
    };
    for (const auto& c : kHeadings) {
        SCOPED_TRACE(c.what);
        OneParticleRender render(c.heading, 24.0f, PF_Vector2(1.0f, 6.0f));  // a tall template
        render.layer->fOrientParticles = true;
        const PF_Rect covered = render.CoveredAt(3);
        EXPECT_EQ(covered.right - covered.left > covered.bottom - covered.top, c.wide);
    }
}

// The full-speed start lets a lifetime of emission out before frame 0: a
// particle born at every frame's turn has moved a whole lifetime there, one
// first due at frame 6 of a 10-frame lifetime five frames.
TEST(ParticleRender, FrameZeroShowsWhereALifetimeOfEmissionCarriedTheParticles)
{
    OneParticleRender render(1.5707964f, 24.0f, PF_Vector2(0.5f, 0.5f));  // a pixel a frame, downwards here
    render.layer->fFullSpeedStart = true;
    render.layer->fLifetime = 10;
    render.layer->SetNumParticles(2, 2);  // evenly spaced: due at frames 1 and 6
    render.layer->FinalizeSettings();
    (void)render.CoveredAt(0);
    // The coverage-weighted centre of each particle's pixels, the two apart at y = 40.
    double weight[2] = {}, sumX[2] = {}, sumY[2] = {};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double a = render.rig.Pixel(x, y)[0];
            const int k = y < 40 ? 0 : 1;
            weight[k] += a;
            sumX[k] += a * x;
            sumY[k] += a * y;
        }
    const double moved[2] = {5.0, 10.0};
    for (int k = 0; k < 2; ++k) {
        ASSERT_GT(weight[k], 0.0) << k;
        EXPECT_NEAR(sumX[k] / weight[k], 10.0, 0.6) << k;
        EXPECT_NEAR(sumY[k] / weight[k], 32.0 + moved[k], 0.6) << k;
    }
}

// Emission turned off lets the living particles finish their lives: no
// particle is born from then on, and a lifetime later none is left.
TEST(ParticleRender, StoppedEmissionLetsTheLivingFinishTheirLives)
{
    RenderRig rig(16, 16);
    auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    auto* spark = new TestLayer();
    layer->AddLayer(spark);
    layer->fLifetime = 10;
    layer->fEvenlySpaced = true;  // first due at frames 1 to 10, two particles each
    layer->fFullSpeedStart = false;
    layer->RunningTrack()->SetValue(15, false);
    layer->SetNumParticles(20, 20);
    layer->FinalizeSettings();
    rig.doc.AddLayer(layer);
    std::vector<int> drawn;
    for (int frame = 0; frame <= 40; ++frame) {
        spark->fPassesDrawn = 0;
        rig.Render(layer, frame);
        drawn.push_back(spark->fPassesDrawn);
    }
    EXPECT_EQ(drawn[14], 20) << "all alive while emission runs";
    EXPECT_EQ(drawn[20], 8) << "those born again at frames 11 to 14";
    EXPECT_EQ(drawn[24], 0) << "the last life ends a lifetime after its birth at frame 14";
    EXPECT_EQ(*std::max_element(drawn.begin() + 24, drawn.end()), 0);
}

// The canvas and a render of reduced particles show as many particles as the
// preview count at every frame, also when the depth order moves the records
// and when the shown ones are spread over the start intervals.
TEST(ParticleRender, ThePreviewKeepsItsCountAsTheRecordsMove)
{
    const struct {
        const char* what;
        bool evenlySpaced;
        float depth;
    } kCases[] = {
        {"in depth order", false, 0.4f},
        {"evenly spaced", true, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QualityFlagsScope flags;
        ZavoGlobals::QualityFlags = kAllShown;
        std::vector<CanvasCall> log;
        RenderRig rig(16, 16);
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        auto* leaf = new CanvasLeaf(&log);
        layer->AddLayer(leaf);
        layer->fEvenlySpaced = c.evenlySpaced;
        layer->fSourceDimensions = PF_Vector3(0.5f, 0.2f, c.depth);
        layer->SetNumParticles(100, 20);  // a lifetime of 24 frames: all alive from frame 0 on
        layer->FinalizeSettings();
        rig.doc.AddLayer(layer);
        rig.options.reducedParticles = true;
        for (int frame = 0; frame <= 30; ++frame) {
            SCOPED_TRACE(frame);
            leaf->fPassesDrawn = 0;
            rig.Render(layer, frame);
            EXPECT_EQ(leaf->fPassesDrawn, 20);
            log.clear();
            CanvasPicture picture(16);
            DrawOnCanvas(*layer, &rig.doc, &picture.g, 0, nullptr);
            EXPECT_EQ(log.size(), 20u);
        }
    }
}

// A render draws the particles alive, which at frame 0 are those the
// full-speed start has let out; with reduced particles only the preview ones.
// Each particle of a multiplying template multiplies the frame once.
TEST(ParticleRender, ARenderDrawsTheLiveParticlesOrTheShownOnes)
{
    const struct {
        const char* what;
        bool fullSpeedStart;
        bool reduced;
        int drawn;
    } kCases[] = {
        {"none born yet", false, false, 0},
        {"a lifetime of births", true, false, 100},
        {"reduced to the preview", true, true, 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        RenderRig rig(16, 16);
        auto* layer = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        auto* spark = new TestLayer();
        layer->AddLayer(spark);
        layer->fFullSpeedStart = c.fullSpeedStart;
        layer->SetNumParticles(100, 20);
        layer->FinalizeSettings();
        rig.doc.AddLayer(layer);
        rig.options.reducedParticles = c.reduced;
        rig.Render(layer, 0);
        EXPECT_EQ(spark->fPassesDrawn, c.drawn);
    }

    OneParticleRender render(0.0f, 0.0f, PF_Vector2(4.0f, 4.0f));
    render.spark->fColour = rgb_color{128, 128, 128, 255};
    render.spark->fBlendMode = BM_MULTIPLY;
    render.layer->fFullSpeedStart = true;
    render.layer->SetNumParticles(2, 2);  // both at the origin
    render.layer->FinalizeSettings();
    render.rig.doc.SetCurFrame(0, false, kMuteHonoured);
    PF_ImageOps::Clear(&render.rig.target, rgb_color{200, 100, 50, 255});
    render.layer->RenderMe(&render.rig.doc, &render.rig.g, &render.rig.target, nullptr, 0, &render.rig.options);
    // Multiply: the backdrop times the source colour, once for each particle.
    const double k = 128.0 / 255.0;
    const uint8_t* inside = render.rig.Pixel(10, 32);
    EXPECT_NEAR(inside[1], 200 * k * k, 1.0);
    EXPECT_NEAR(inside[2], 100 * k * k, 1.0);
    EXPECT_NEAR(inside[3], 50 * k * k, 1.0);
    EXPECT_EQ(render.rig.Pixel(30, 32)[1], 200) << "the backdrop beside the particles";
}
