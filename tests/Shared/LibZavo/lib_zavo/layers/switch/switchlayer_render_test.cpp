#include "switchlayer.h"

#include "meshlayertestsupport.h"
#include "otherlayerstestsupport.h"
#include "particlelayer.h"
#include "pf_memstream.h"
#include "svgtext.h"
#include "zavorenderdocument.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 16;
constexpr int kH = 8;
constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};
constexpr rgb_color kDarkRed{128, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};

struct RGB {
    int r, g, b;
};

// A switch showing A from frame 0 and B from frame 24 (red and blue), the
// change from A to B made by `mode` over `hold` frames.
struct TransitionRig : RenderRig {
    TransitionRig(int mode, int hold, rgb_color outgoing = kRed) : RenderRig(kW, kH)
    {
        doc.SetBackCol(kWhite);
        s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        s->AddLayer(FullFrameLayer("A", outgoing));
        s->AddLayer(FullFrameLayer("B", kBlue));
        s->fSwitchValues.SetValue(0, "A");
        s->fSwitchValues.SetValue(24, "B");
        InterpSetting setting;
        s->fSwitchValues.GetKeyInterp(0, setting);
        setting.interpMode = mode;
        setting.hold = hold;
        s->fSwitchValues.SetKeyInterp(0, setting);
        doc.AddLayer(s);
    }
    RGB At(int x, int y) const
    {
        const uint8_t* p = Pixel(x, y);
        EXPECT_EQ(p[0], 255) << "opaque at " << x << "," << y;
        return {p[1], p[2], p[3]};
    }
    SwitchLayer* s;
};

void ExpectColour(const RGB& got, const RGB& want, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
}

}  // namespace

// Frame 20 lies half way through a transition of 8 frames before the key at 24.
TEST(SwitchLayerRender, TransitionsGiveTheirColours)
{
    struct Case {
        int mode;
        rgb_color outgoing;
        int x, y;
        RGB want;
        const char* what;
    };
    const Case cases[] = {
        {100, kRed, 7, 3, {127, 0, 128}, "dissolve: blue at half opacity over red"},
        {101, kRed, 7, 3, {0, 0, 0}, "dip to dark: black half way"},
        {102, kDarkRed, 7, 3, {0, 0, 255}, "dip to bright: the incoming at full value"},
        {103, kRed, 7, 3, {255, 0, 0}, "wipe left: outgoing left of column 8"},
        {103, kRed, 8, 3, {0, 0, 255}, "wipe left: incoming from column 8"},
        {104, kRed, 7, 3, {255, 0, 0}, "wipe up: outgoing above row 4"},
        {104, kRed, 7, 4, {0, 0, 255}, "wipe up: incoming from row 4"},
        {105, kRed, 7, 3, {0, 0, 0}, "iris: closed half way"},
        {105, kRed, 0, 0, {0, 0, 0}, "iris: closed in the corner"},
        {106, kRed, 7, 3, {0, 0, 255}, "luminance dissolve: mid-grey band takes the incoming"},
        {107, kRed, 7, 3, {255, 0, 0}, "an unknown transition: outgoing alone"},
    };
    for (const Case& c : cases) {
        TransitionRig rig(c.mode, 8, c.outgoing);
        rig.Render(rig.s, 20);
        ExpectColour(rig.At(c.x, c.y), c.want, c.what);
        EXPECT_EQ(rig.doc.CurrentFrame(), 20) << "the document is moved back: " << c.what;
    }
}

TEST(SwitchLayerRender, TransitionsBeforeHalfWay)
{
    struct Case {
        int mode;
        rgb_color outgoing;
        int frame;
        int x, y;
        RGB want;
        const char* what;
    };
    const Case cases[] = {
        {101, kRed, 18, 7, 3, {191, 0, 0}, "dip to dark at t = 0.25 lowers the value by 64"},
        {102, kDarkRed, 18, 7, 3, {192, 0, 0}, "dip to bright at t = 0.25 raises it by 64"},
        {105, kRed, 18, 7, 3, {255, 0, 0}, "iris at t = 0.25 shows the centre"},
        {105, kRed, 18, 0, 0, {0, 0, 0}, "and hides the corner"},
        {106, kRed, 18, 7, 3, {255, 0, 0}, "luminance band too narrow at t = 0.25"},
        {100, kRed, 16, 7, 3, {255, 0, 0}, "dissolve at t = 0 over the background"},
        {100, kRed, 22, 7, 3, {64, 0, 191}, "dissolve at t = 0.75"},
    };
    for (const Case& c : cases) {
        TransitionRig rig(c.mode, 8, c.outgoing);
        rig.Render(rig.s, c.frame);
        ExpectColour(rig.At(c.x, c.y), c.want, c.what);
    }
}

// The incoming child covers the left half only (the rig draws in pixels): from half way on, a dip or an
// iris shows it over the background colour, as the first half shows the
// outgoing one, instead of erasing the frame around it.
TEST(SwitchLayerRender, TheSecondHalfOfADipOrIrisShowsTheIncomingOverTheBackground)
{
    struct Case {
        int mode;
        int frame;
        int x, y;
        RGB want;
        const char* what;
    };
    const Case cases[] = {
        {101, 20, 12, 3, {0, 0, 0}, "dip to dark: the whole frame black half way"},
        {101, 22, 12, 3, {191, 191, 191}, "dip to dark at t = 0.75: the background brightening"},
        {101, 22, 3, 3, {0, 0, 191}, "and the incoming child"},
        {102, 22, 12, 3, {255, 255, 255}, "dip to bright at t = 0.75: the background"},
        {105, 22, 9, 3, {255, 255, 255}, "iris at t = 0.75: the background inside the circle"},
        {105, 22, 7, 3, {0, 0, 255}, "and the incoming child"},
        {105, 22, 15, 0, {0, 0, 0}, "and black outside it"},
    };
    for (const Case& c : cases) {
        TransitionRig rig(c.mode, 8);
        static_cast<TestLayer*>(rig.s->LayerByName("B"))->fRight = kW / 2;
        rig.Render(rig.s, c.frame);
        ExpectColour(rig.At(c.x, c.y), c.want, c.what);
    }
}

TEST(SwitchLayerRender, NoTransitionOutsideTheHoldOrWithHoldZero)
{
    for (const int hold : {8, 0}) {
        TransitionRig rig(100, hold);
        for (const auto& [frame, want] : {std::pair{0, RGB{255, 0, 0}}, std::pair{15, RGB{255, 0, 0}},
                                          std::pair{20, hold ? RGB{127, 0, 128} : RGB{255, 0, 0}},
                                          std::pair{24, RGB{0, 0, 255}}})
            {
                rig.Render(rig.s, frame);
                ExpectColour(rig.At(5, 2), want, "hold " + std::to_string(hold) + " frame " + std::to_string(frame));
            }
    }
}

// A child hidden from the render stays hidden while the switch changes to it:
// the dissolve goes to the background, as the frames at and after the key
// show nothing of it either.
TEST(SwitchLayerRender, ATransitionToAHiddenChildShowsNothingOfIt)
{
    for (const bool editOnly : {false, true}) {
        TransitionRig rig(100, 8);
        ZavoLayer* b = rig.s->LayerByName("B");
        (editOnly ? b->fEditOnly : b->fVisible) = editOnly;
        rig.Render(rig.s, 20);
        ExpectColour(rig.At(7, 3), {255, 128, 128}, editOnly ? "edit-only" : "hidden");
    }
}

// A child whose motion blur draws its frame shows through a transition as
// it does before and after it: sub-frame motion blur lays the child's frame
// straight onto the picture it is given, which the transition then covers.
TEST(SwitchLayerRender, AMotionBlurredChildShowsThroughATransition)
{
    struct Case {
        const char* child;
        int frame;
        RGB want;
        const char* what;
    };
    const Case cases[] = {
        {"A", 16, {255, 0, 0}, "the outgoing child at the start of a dissolve"},
        {"A", 22, {64, 0, 191}, "the outgoing child under the incoming one at t = 0.75"},
        {"B", 22, {64, 0, 191}, "the incoming child at t = 0.75"},
    };
    for (const Case& c : cases) {
        TransitionRig rig(100, 8);
        ZavoLayer* blurred = rig.s->LayerByName(c.child);
        blurred->fMotionBlur.SetValue(0, true);
        blurred->fMotionBlurFrames.SetValue(0, 4.0f);
        ASSERT_TRUE(blurred->MotionBlurDrawsTheFrame(&rig.options));
        rig.Render(rig.s, c.frame);
        ExpectColour(rig.At(7, 3), c.want, c.what);
        EXPECT_EQ(rig.doc.CurrentFrame(), c.frame) << c.what;
    }
}

// A child whose visibility or opacity is off from the next key on, and so
// shows nothing from there, shows nothing while the switch changes to it.
TEST(SwitchLayerRender, ATransitionToAChildGoneAtTheKeyShowsNothingOfIt)
{
    for (const bool byOpacity : {false, true}) {
        TransitionRig rig(100, 8);
        ZavoLayer* b = rig.s->LayerByName("B");
        if (byOpacity) {
            b->fAlpha.SetValue(0, 1.0f);
            b->fAlpha.SetValue(24, 0.0f);
        } else {
            b->fVisibility.SetValue(0, true);
            b->fVisibility.SetValue(24, false);
        }
        rig.Render(rig.s, 24);
        EXPECT_EQ(rig.Pixel(7, 3)[0], 0) << "nothing at the key";
        rig.Render(rig.s, 20);
        ExpectColour(rig.At(7, 3), {255, 128, 128}, byOpacity ? "transparent at the key" : "invisible at the key");
        EXPECT_EQ(rig.doc.CurrentFrame(), 20);
    }
}

// Keys and holds anywhere in the int range: a dissolve from a key long before
// is all but done ten frames before the next key.
TEST(SwitchLayerRender, TransitionsAtTheEndsOfTheIntRange)
{
    TransitionRig rig(INTERP_LINEAR, 0);
    rig.s->fSwitchValues.SetValue(-40, "A");
    rig.s->fSwitchValues.SetValue(-10, "B");
    InterpSetting setting;
    rig.s->fSwitchValues.GetKeyInterp(-40, setting);
    setting.interpMode = 100;
    setting.hold = INT_MAX;
    rig.s->fSwitchValues.SetKeyInterp(-40, setting);
    rig.Render(rig.s, -20);
    ExpectColour(rig.At(5, 2), RGB{0, 0, 255}, "the incoming child at full opacity");
    EXPECT_EQ(rig.doc.CurrentFrame(), -20);
}

// Each transition renders both its children: switches nested in switches,
// each in a transition at both frames the one around it visits, would render
// their drawing twice as often at every level.
TEST(SwitchLayerRender, NestedTransitionsRenderTheirDrawingBoundedly)
{
    RenderRig rig(kW, kH);
    rig.doc.SetBackCol(kWhite);
    TestLayer* drawing = FullFrameLayer("a", kBlue);
    ZavoLayer* inner = drawing;
    constexpr int kLevels = 12;
    for (int level = kLevels; level >= 1; --level) {
        auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        s->SetName("a");
        s->AddLayer(inner);
        s->fSwitchValues.SetValue(0, "a");
        s->fSwitchValues.SetValue(10 * level, "a");
        InterpSetting setting;
        s->fSwitchValues.GetKeyInterp(0, setting);
        setting.interpMode = 100;
        setting.hold = 1000000;
        s->fSwitchValues.SetKeyInterp(0, setting);
        inner = s;
    }
    rig.doc.AddLayer(inner);
    rig.Render(inner, 5);
    EXPECT_LE(drawing->fPassesDrawn, 1 << ZavoRenderOptions::kMaxNestedTransitions);
    EXPECT_EQ(rig.options.transitionsAround, 0);
    EXPECT_EQ(rig.doc.CurrentFrame(), 5);
    const uint8_t* p = rig.Pixel(5, 2);
    ExpectColour(RGB{p[1], p[2], p[3]}, RGB{0, 0, 255}, "the drawing over the whole frame");
}

// The transition's visit to the next key runs no simulation: the particles
// after a rendered transition are those of frames rendered without one.
TEST(SwitchLayerRender, ATransitionLeavesTheParticlesAsTheyWere)
{
    std::vector<float> heights[2];
    for (const bool rendered : {false, true}) {
        TransitionRig rig(100, 8);
        auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
        particles->AddLayer(FullFrameLayer("spark", kRed));
        particles->fRandomSeed = 3;
        particles->SetNumParticles(20, 20);
        particles->FinalizeSettings();
        rig.doc.AddLayer(particles);
        for (int frame = 0; frame <= 22; ++frame) {
            rig.doc.SetCurFrame(frame, false, kMuteHonoured);
            if (rendered)
                rig.Render(rig.s, frame);
        }
        EXPECT_FALSE(rig.doc.SimulationHeld());
        for (int i = 0; i < particles->NumParticles(); ++i)
            heights[rendered].push_back(particles->ParticleAt(i).fPos.y);
    }
    EXPECT_EQ(heights[1], heights[0]);
}

TEST(SwitchLayerRender, BlendModeAndUnnamedValue)
{
    TransitionRig rig(INTERP_LINEAR, 0);
    rig.s->fSwitchValues.SetValue(0, "nobody");  // the last child shows
    rig.s->Layer(1)->fBlendMode = BM_MULTIPLY;
    rig.Render(rig.s, 3);
    EXPECT_EQ(rig.Pixel(2, 2)[3], 255);
    EXPECT_EQ(rig.Pixel(2, 2)[1], 0);
    const PF_BBox box = rig.s->Bounds(3, false);
    EXPECT_FALSE(box.IsEmpty());
}

// --- Export ---

namespace {

std::string ExportText(SwitchLayer& s, int type)
{
    PF_MemStream stream;
    stream.OpenWrite(1024);
    PF_Message message;
    s.Export(&stream, type, message);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

bool XmlIsWellFormed(const std::string& xml)
{
    TestFolder folder;
    const std::string path = folder.Write("export.svg", xml);
    const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace

TEST(SwitchLayerExport, SVGGroupIdIsEscaped)
{
    ZavoDoc doc;
    auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    s->SetName("My \"mouth\" <&>");
    auto* inner = GroupLayer::newGroupLayer();
    inner->SetName("rest");
    s->AddLayer(inner);
    doc.AddLayer(s);
    const std::string svg = ExportText(*s, 7);
    const std::string id = SVGText::Id(s->Name(), s->UUID());
    EXPECT_EQ(id.find_first_of("\"<&> "), std::string::npos) << id;
    EXPECT_EQ(svg.substr(0, svg.find('\n')), "<g id=\"" + id + "\">");
    EXPECT_NE(svg.find("<g id=\"" + SVGText::Id(inner->Name(), inner->UUID()) + "\">"), std::string::npos);
    EXPECT_TRUE(XmlIsWellFormed("<svg xmlns=\"http://www.w3.org/2000/svg\">\n" + svg + "</svg>\n")) << svg;
    s->fEditOnly = true;
    EXPECT_EQ(ExportText(*s, 7), "");
}

// The group's opacity as the render takes it: clamped, and a value that is
// not a number (a script may set one) draws fully opaque.
TEST(SwitchLayerExport, SVGGroupOpacityIsANumber)
{
    const struct {
        float alpha;
        const char* attribute;
    } cases[] = {{0.5f, " opacity=\"0.500000\""}, {-3.0f, " opacity=\"0.000000\""}, {1.0f, ""}, {7.0f, ""},
                 {std::nanf(""), ""}};
    ZavoDoc doc;
    auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    s->SetName("s");
    doc.AddLayer(s);
    for (const auto& c : cases) {
        s->fAlpha.value = c.alpha;
        const std::string svg = ExportText(*s, 7);
        EXPECT_EQ(svg.substr(0, svg.find('\n')), "<g id=\"" + SVGText::Id(s->Name(), s->UUID()) + "\"" + c.attribute + ">")
            << c.alpha;
    }
}

TEST(SwitchLayerExport, HTML5SkipsHiddenLayers)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    for (const bool visible : {true, false, true}) {
        auto* child = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        child->fVisible = visible;
        s->AddLayer(child);
    }
    const std::string html = ExportText(*s, 3);
    EXPECT_EQ(html.rfind("{\"_pfType_\":", 0), 0u) << html;
    EXPECT_NE(html.find("\"switchValue\":"), std::string::npos);
    EXPECT_EQ(html.find(",\\\n,\\\n"), std::string::npos) << html;
    size_t objects = 0;
    const std::string object = "\"_pfType_\":\"SwitchLayer\"";
    for (size_t at = html.find(object); at != std::string::npos; at = html.find(object, at + 1))
        ++objects;
    EXPECT_EQ(objects, 3u) << html;
    s->fVisible = false;
    EXPECT_EQ(ExportText(*s, 3), "");
}

// A hidden active child is left out of the SVG as it is out of the render:
// the switch's group is empty then.
TEST(SwitchLayerExport, SVGLeavesOutAHiddenActiveChild)
{
    ZavoDoc doc;
    auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* rest = GroupLayer::newGroupLayer();
    rest->SetName("rest");
    rest->fVisible = false;
    s->AddLayer(rest);
    s->fSwitchValues.SetValue(0, "rest");
    doc.AddLayer(s);
    doc.SetCurFrame(0, false, kMuteHonoured);
    EXPECT_EQ(ExportText(*s, 7), "<g id=\"" + SVGText::Id(s->Name(), s->UUID()) + "\">\n</g>\n");
}

// Whatever kind the active child is, the viewer shows it: librsvg's picture of
// the document's SVG holds the vector child's square while it is active.
TEST(SwitchLayerExport, SVGWritesAnActiveChildOfAnyKind)
{
    if (std::system("command -v rsvg-convert > /dev/null 2>&1 && command -v convert > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
    ZavoDoc doc;
    doc.fWidth = 64;
    doc.fHeight = 48;
    auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    auto* square = static_cast<MeshLayer*>(MeshLayer::newMeshLayer());
    square->SetName("square");
    AddTestSquare(*square->Mesh());
    M_Style& style = square->Mesh()->fShapes[0]->fMyStyle;
    style.fFillCol.SetValue(0, rgb_color{200, 40, 40, 255});
    style.fFillCol.value = rgb_color{200, 40, 40, 255};
    s->AddLayer(square);
    auto* rest = GroupLayer::newGroupLayer();
    rest->SetName("rest");
    s->AddLayer(rest);
    s->fSwitchValues.SetValue(0, "square");
    s->fSwitchValues.SetValue(24, "rest");
    doc.AddLayer(s);
    TestFolder folder;
    for (const auto& [frame, centre] : {std::pair<int, const char*>{0, "200,40,40"}, {24, "255,255,255"}}) {
        SCOPED_TRACE(frame);
        doc.SetCurFrame(frame, false, kMuteHonoured);
        std::string svg;
        {
            const std::string path = folder.Write("frame" + std::to_string(frame) + ".svg", "");
            FILE* file = std::fopen(path.c_str(), "w");
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(ZavoRenderDocument::Get().ExportSVG(&doc, file));
            std::fclose(file);
            svg = CommandOutput("cat '" + path + "'");
            const std::string picture =
                CommandOutput("rsvg-convert -b white '" + path +
                       "' | convert png:- -format '%[fx:int(255*p{32,24}.r+0.5)],%[fx:int(255*p{32,24}.g+0.5)],"
                       "%[fx:int(255*p{32,24}.b+0.5)]' info:");
            EXPECT_EQ(picture, centre) << svg;
        }
        EXPECT_EQ(svg.find("<g id=\"" + SVGText::Id(rest->Name(), rest->UUID()) + "\">") != std::string::npos,
                  frame == 24)
            << svg;
    }
}

// A switch that is a particle's template shows the child of the particle's
// own time in the SVG, as it does in the render, not the document frame's.
TEST(SwitchLayerExport, SVGOfAParticlesSwitchShowsTheChildOfTheParticlesTime)
{
    ZavoDoc doc;
    auto* particles = static_cast<ParticleLayer*>(ParticleLayer::newParticleLayer());
    auto* s = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    ZavoLayer* young = GroupLayer::newGroupLayer();
    young->SetName("young");
    s->AddLayer(young);
    ZavoLayer* old = GroupLayer::newGroupLayer();
    old->SetName("old");
    s->AddLayer(old);
    s->fSwitchValues.SetValue(0, "young");
    s->fSwitchValues.SetValue(12, "old");
    particles->AddLayer(s);
    particles->fRandomSeed = 3;
    particles->SetNumParticles(30, 30);
    particles->FinalizeSettings();
    doc.AddLayer(particles);
    doc.SetCurFrame(5, false, kMuteHonoured);
    size_t wantYoung = 0, wantOld = 0;
    for (int i = 0; i < particles->NumParticles(); ++i) {
        const ParticleLayer::Particle& p = particles->ParticleAt(i);
        if (p.fActive && p.fTemplate == s)
            ++(p.fTime < 12 ? wantYoung : wantOld);
    }
    ASSERT_GT(wantYoung, 0u);
    ASSERT_GT(wantOld, 0u);
    PF_MemStream stream;
    stream.OpenWrite(1024);
    PF_Message message;
    particles->Export(&stream, 7, message);
    const std::string svg(stream.Data(), static_cast<size_t>(stream.FileSize()));
    const auto count = [&svg](const ZavoLayer* child) {
        const std::string opening = "<g id=\"" + SVGText::Id(child->Name(), child->UUID()) + "_";
        size_t n = 0;
        for (size_t at = svg.find(opening); at != std::string::npos; at = svg.find(opening, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(young), wantYoung) << svg;
    EXPECT_EQ(count(old), wantOld) << svg;
}

// The HTML5 layer array holds every child that writes HTML5, as a group's
// does: the document text reads as JSON (Python's json after the script
// literal is undone) with the group and the switch child in list order.
TEST(SwitchLayerExport, HTML5WritesItsChildrenAsAGroupDoes)
{
    std::unique_ptr<SwitchLayer> s(static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer()));
    auto* group = GroupLayer::newGroupLayer();
    s->AddLayer(group);
    auto* drawing = MeshLayer::newMeshLayer();  // writes no object of its own
    s->AddLayer(drawing);
    auto* hidden = GroupLayer::newGroupLayer();
    hidden->fVisible = false;
    s->AddLayer(hidden);
    s->AddLayer(SwitchLayer::newSwitchLayer());
    TestFolder folder;
    const std::string script = folder.Write("switch.js", "var docStr = '" + ExportText(*s, 3) + "';\n\n");
    const std::string probe =
        folder.Write("probe.py", "import json, sys\nd = json.load(sys.stdin)\n"
                                 "print(d['_pfType_'], [child['_pfType_'] for child in d['layers']])\n");
    EXPECT_EQ(CommandOutput("/usr/bin/python3 '" + std::string(ZAVO_SOURCE_DIR) +
                     "/tests/Shared/LibZavo/lib_zavo/export/html5_docstr.py' '" + script + "' | /usr/bin/python3 '" +
                     probe + "' 2>&1"),
              "SwitchLayer ['GroupLayer', 'SwitchLayer']\n")
        << ExportText(*s, 3);
}
