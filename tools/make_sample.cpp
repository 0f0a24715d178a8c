// Writes the sample document that ships in resources/samples/:
//   build/tools/make_sample resources/samples/sample.zavoproj
// Vector drawings on animated layers, an image layer showing "tree.png"
// (tools/make_sample_image.py), a switch layer, particles, a title and an
// audio layer playing "sample.wav" (tools/make_sample_sound.py), both files
// beside the document and referenced relative to it, so that `zavo -r` has
// something to show; and its opening frame as the preview file browsers show.
// It grows with the layer kinds the program supports.
#include "audiolayer.h"
#include "imagelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "inserttextparams.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "pf_font.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "pf_baseimage.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_path.h"
#include "pf_vector2.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

// A closed curve through the points, smooth or cornered, filled and outlined.
void AddClosedShape(M_Mesh& mesh, std::initializer_list<std::pair<float, float>> points, float smooth,
                    rgb_color fill, rgb_color line, float lineWidth)
{
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    curve->fClosed = true;
    for (const auto& [x, y] : points) {
        M_Point* point = new M_Point(0);
        point->SetPos(PF_Vector2(x, y), 0);
        mesh.TakePoint(point);
        curve->AddPoint(point, curve->CountPoints(), 0);
    }
    for (int i = 0; i < curve->CountPoints(); ++i)
        curve->SetCurvature(i, smooth, 0);

    const int curveIndex = mesh.CountCurves() - 1;
    M_Shape* shape = new M_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    for (int segment = 0; segment < curve->CountPoints(); ++segment)
        shape->AddEdge(curveIndex, segment);
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    shape->fMyStyle.fLineCol.SetValue(0, line);
    shape->fMyStyle.fLineWidth = lineWidth;
    mesh.AddShape(shape);
}

MeshLayer* Ground()
{
    auto* layer = new MeshLayer;
    layer->SetName("Ground");
    AddClosedShape(layer->fMesh, {{-2.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, -0.55f}, {-2.0f, -0.55f}}, 0.0f,
                   {92, 148, 84, 255}, {40, 70, 36, 255}, 0.006f);
    return layer;
}

// A ball that rolls across the frame and bounces twice.
MeshLayer* Ball(int endFrame)
{
    auto* layer = new MeshLayer;
    layer->SetName("Ball");
    AddClosedShape(layer->fMesh,
                   {{0.0f, -0.2f}, {0.1414f, -0.1414f}, {0.2f, 0.0f}, {0.1414f, 0.1414f}, {0.0f, 0.2f},
                    {-0.1414f, 0.1414f}, {-0.2f, 0.0f}, {-0.1414f, -0.1414f}},
                   0.3f, {226, 88, 52, 255}, {90, 30, 20, 255}, 0.008f);
    AddClosedShape(layer->fMesh, {{-0.06f, 0.06f}, {0.02f, 0.1f}, {-0.02f, 0.14f}}, 0.5f, {255, 230, 210, 255},
                   {255, 230, 210, 255}, 0.0f);
    for (int frame = 0; frame <= endFrame; frame += 12) {
        const float t = static_cast<float>(frame) / static_cast<float>(endFrame);
        const float height = std::fabs(std::cos(t * 2.0f * static_cast<float>(M_PI))) * 0.7f;
        layer->fTranslation.SetValue(frame, PF_Vector3(-1.4f + 2.8f * t, -0.35f + height, 0.0f));
        layer->fRotationZ.SetValue(frame, -t * 4.0f * static_cast<float>(M_PI));
    }
    return layer;
}

// A sun that turns slowly in the top corner.
MeshLayer* Sun(int endFrame)
{
    auto* layer = new MeshLayer;
    layer->SetName("Sun");
    AddClosedShape(layer->fMesh,
                   {{0.0f, -0.18f}, {0.06f, -0.06f}, {0.18f, 0.0f}, {0.06f, 0.06f}, {0.0f, 0.18f},
                    {-0.06f, 0.06f}, {-0.18f, 0.0f}, {-0.06f, -0.06f}},
                   0.1f, {250, 204, 60, 255}, {200, 140, 20, 255}, 0.005f);
    layer->fTranslation.SetValue(0, PF_Vector3(1.3f, 0.7f, 0.0f));
    layer->fRotationZ.SetValue(0, 0.0f);
    layer->fRotationZ.SetValue(endFrame, 2.0f * static_cast<float>(M_PI));
    return layer;
}

// The sun's mouth: a switch layer showing a smile, opened wide for a moment
// every two seconds.
SwitchLayer* SunFace(int endFrame)
{
    auto* layer = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
    layer->SetName("Sun face");
    auto* smile = new MeshLayer;
    smile->SetName("smile");
    AddClosedShape(smile->fMesh, {{-0.06f, 0.0f}, {0.0f, -0.05f}, {0.06f, 0.0f}, {0.0f, -0.02f}}, 0.6f,
                   {150, 70, 20, 255}, {150, 70, 20, 255}, 0.003f);
    auto* wow = new MeshLayer;
    wow->SetName("wow");
    AddClosedShape(wow->fMesh, {{0.0f, 0.02f}, {0.03f, -0.02f}, {0.0f, -0.06f}, {-0.03f, -0.02f}}, 0.8f,
                   {150, 70, 20, 255}, {150, 70, 20, 255}, 0.003f);
    layer->AddLayer(smile);
    layer->AddLayer(wow);
    for (int frame = 0; frame <= endFrame; frame += 48) {
        layer->SwitchValues()->SetValue(frame, "smile");
        layer->SwitchValues()->SetValue(frame + 36, "wow");
    }
    layer->fTranslation.SetValue(0, PF_Vector3(1.3f, 0.7f, 0.0f));
    return layer;
}

// Bubbles rising from the ground on the left.
ParticleLayer* Bubbles()
{
    auto* layer = new ParticleLayer;
    layer->SetName("Bubbles");
    auto* bubble = new MeshLayer;
    bubble->SetName("bubble");
    AddClosedShape(bubble->fMesh,
                   {{0.0f, -0.03f}, {0.0212f, -0.0212f}, {0.03f, 0.0f}, {0.0212f, 0.0212f}, {0.0f, 0.03f},
                    {-0.0212f, 0.0212f}, {-0.03f, 0.0f}, {-0.0212f, -0.0212f}},
                   0.3f, {170, 210, 255, 170}, {90, 140, 210, 255}, 0.002f);
    layer->AddLayer(bubble);
    layer->fSourceDimensions = PF_Vector3(0.5f, 0.05f, 0.0f);
    layer->fVelocity = 0.6f;
    layer->fVelocitySpread = 0.4f;
    layer->fStartSpread = 0.35f;
    layer->fAccelRate = 0.0f;
    layer->fLifetime = 96;
    layer->fOrientParticles = false;
    layer->SetNumParticles(30, 30);
    layer->FinalizeSettings();
    layer->fTranslation.SetValue(0, PF_Vector3(-1.2f, -0.5f, 0.0f));
    return layer;
}

// A tree on the right, drawn at one picture pixel per frame pixel: its centre
// sits 377 pixels right of and 81 below the frame's centre, so its top-left
// pixel is (763, 254) in the 872 x 486 frame.
ImageLayer* Tree(ZavoDoc& doc, const PF_Path& picture)
{
    auto* layer = new ImageLayer;
    layer->SetName("Tree");
    layer->SetSourceImage(picture.Buffer());
    if (layer->LoadImage(32, &doc) != 0) {
        delete layer;
        return nullptr;
    }
    const float pixel = 2.0f / static_cast<float>(doc.Height());
    layer->fTranslation.SetValue(0, PF_Vector3(377.0f * pixel, -81.0f * pixel, 0.0f));
    return layer;
}

// The title, fading in over the first second.
TextLayer* Title()
{
    auto* layer = new TextLayer;
    InsertTextParams params = layer->TextParams();
    params.FontName = "DejaVu Sans Bold";
    params.Text = "Zavo";
    params.Fill = true;
    params.FillCol = rgb_color{40, 70, 120, 255};
    layer->SetTextParams(&params);
    layer->fTranslation.SetValue(0, PF_Vector3(-1.25f, 0.75f, 0.0f));
    layer->fScale.SetValue(0, PF_Vector3(0.35f, 0.35f, 1.0f));
    layer->fAlpha.SetValue(0, 0.0f);
    layer->fAlpha.SetValue(24, 1.0f);
    return layer;
}

// The frame the document opens at, rendered as the command line renders it:
// the preview that file browsers show of the sample.
bool RenderOpeningFrame(ZavoDoc& doc, PF_BaseImage& picture)
{
    if (picture.Initialize(doc.Width(), doc.Height(), 32) != 0)
        return false;
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.document = &doc;
    options.targetImage = &picture;
    options.outputFormat = ZavoExportFormat::FromString("Image|JPEG");  // opaque: over the background colour
    options.startFrame = doc.CurrentFrame();
    options.endFrame = doc.CurrentFrame();
    ZavoRenderMgr manager;
    manager.SetOptions(&options);
    while (manager.Tick()) {
    }
    return !manager.Failed();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.zavoproj\n");
        return 2;
    }
    if (!PF_Font::InitFreeType()) {
        std::fprintf(stderr, "make_sample: FreeType did not start\n");
        return 1;
    }
    ZavoDoc doc;
    doc.SetBackCol({200, 226, 244, 255});
    PF_Path output(argv[1]);
    output.AbsolutePath();  // so the document stores its media relative to itself
    PF_Path soundtrack = output.Parent();
    soundtrack.Append("sample.wav");
    PF_Path picture = output.Parent();
    picture.Append("tree.png");
    doc.AddLayer(Ground());
    ImageLayer* tree = Tree(doc, picture);
    if (!tree) {
        std::fprintf(stderr, "make_sample: cannot read %s\n", picture.Buffer());
        return 1;
    }
    doc.AddLayer(tree);
    doc.AddLayer(Sun(doc.EndFrame()));
    doc.AddLayer(SunFace(doc.EndFrame()));
    doc.AddLayer(Bubbles());
    doc.AddLayer(Ball(doc.EndFrame()));
    doc.AddLayer(Title());
    // The soundtrack plays from an audio layer, as the movie export mixes it.
    auto* music = new AudioLayer();
    music->SetName("sample.wav");
    if (music->SetAudioFile(soundtrack.Buffer(), false, true, nullptr) != 0) {
        std::fprintf(stderr, "make_sample: cannot read %s\n", soundtrack.Buffer());
        delete music;
        return 1;
    }
    doc.AddLayer(music);
    const int type = PF_DocumentFormat::TypeForExtension("zavoproj");
    if (const int result = doc.Save(output.Buffer(), type, {.comment = "", .pretty = true}); result != 0) {
        std::fprintf(stderr, "make_sample: cannot write %s (%d)\n", argv[1], result);
        return 1;
    }
    // The preview is rendered from the document as it opens, since its layers
    // size their media when they are read.
    ZavoDoc opened;
    PF_Error* error = nullptr;
    PF_BaseImage preview;
    const bool loaded = opened.Load(output.Buffer(), false, false, &error);
    delete error;
    if (!loaded || !RenderOpeningFrame(opened, preview)) {
        std::fprintf(stderr, "make_sample: cannot render the preview of %s\n", argv[1]);
        return 1;
    }
    if (const int result = doc.Save(output.Buffer(), type, {.comment = "", .withThumbnail = true, .image = &preview, .pretty = true}); result != 0) {
        std::fprintf(stderr, "make_sample: cannot write %s (%d)\n", argv[1], result);
        return 1;
    }
    return 0;
}
