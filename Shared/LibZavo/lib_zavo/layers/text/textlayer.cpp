// The text layer: its parameters, the inner vector layer that caches the
// glyph shapes, and drawing through that layer.
#include "textlayer.h"

#include "layermediadescriptors.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_alert.h"
#include "pf_stringlist.h"
#include "pf_wordballoon.h"
#include "textobj.h"
#include "workersettings.h"
#include "xgraphics.h"
#include "zavodoc.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// UpdateMesh divides this by 100 again, so it applies per point of size: size 100 gives 1/4096 and
// size 50 gives 1/8192.
constexpr float kUnitScale = 1.0f / 4096.0f;  // text size 100 in font units

}  // namespace

// A worker (the export queue loading a document, say) takes its job's copy of
// the last used settings: the main thread's text dialog rewrites them meanwhile.
TextLayer::TextLayer()
    : fMeshLayer(std::make_unique<MeshLayer>()), fTextParams(WorkerSettings::TextInsertion())
{
    fMeshLayer->fOwnerLayer = this;
    RefreshName();
}

// The mesh lock and fCachedImagePath are not copied: the copy gets a free lock of its own and an
// empty path, so it does not take over a picture file that the other layer placed.
TextLayer::TextLayer(const TextLayer& other)
    : ZavoLayer(other),
      fMeshLayer(static_cast<MeshLayer*>(other.fMeshLayer->Clone())),
      fTextParams(other.fTextParams)
{
    // The inner layer was cloned from the other text layer's, so its owner has to be pointed at
    // this copy.
    fMeshLayer->fOwnerLayer = this;
}

// Defined here because the header only forward-declares MeshLayer, and unique_ptr needs the
// complete type to delete it.
TextLayer::~TextLayer() = default;

ZavoLayer* TextLayer::newTextLayer()
{
    return new TextLayer();
}

ZavoLayer* TextLayer::Clone() const
{
    return new TextLayer(*this);
}

bool TextLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "TextLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

void TextLayer::SetDoc(ZavoDoc* doc)
{
    ZavoLayer::SetDoc(doc);
    fMeshLayer->SetDoc(doc);
    fMeshLayer->fOwnerLayer = this;
}

void TextLayer::SetName(const char*)
{
    RefreshName();
}

const char* TextLayer::RefreshName()
{
    std::string name;
    // A null buffer counts as an empty text. The text He said "hi", a line break and Bob gives the
    // name He said hi Bob.
    for (const char* c = fTextParams.Text.Buffer(); c && *c; ++c)
        if (*c != '"')
            name += *c;
    // Tested before line breaks become blanks: a text of quotes alone gets the stock name, while
    // one of line breaks alone is named with blanks.
    if (name.empty())
        name = PF_AlertString("/Layers/TextLayer/TextLayer=(Text Layer)");
    std::replace(name.begin(), name.end(), '\n', ' ');
    fName = name.c_str();
    return Name();
}

void TextLayer::SetTextParams(const InsertTextParams* params)
{
    if (!params)
        return;
    fTextParams = *params;
    // An empty mesh is the sign by which UpdateMesh knows it has to build; without this the old
    // glyphs would stay.
    fMeshLayer->Mesh()->Empty();
    FreeCachedImage();
    // With the path kept, an HTML5 export would find the earlier picture file and place it for the
    // new text.
    fCachedImagePath = PF_Path();
    RefreshName();
}

// --- The mesh ---

void TextLayer::UpdateMesh()
{
    // Held from the test to the end of the build, so a caller that waited finds the points in
    // place and returns at once.
    const std::lock_guard<std::mutex> building(fMeshBuildLock);
    fMeshLayer->SetDoc(Doc());
    fMeshLayer->fOwnerLayer = this;
    M_Mesh* mesh = fMeshLayer->Mesh();
    // Points in the mesh mean it is built. A text that yields no points is therefore tried again
    // at each call. The document is needed for its height and its styles.
    if (mesh->CountPoints() > 0 || !Doc() || fTextParams.Text.IsEmpty())
        return;
    TextObj text(mesh, 0, static_cast<float>(fTextParams.TextSize) * kUnitScale / 100.0f);
    PF_BBox box;
    // The box starts inside out, minimum above maximum, so it holds no area yet.
    box.fMin = PF_Vector3(1000000.0f, 1000000.0f, 0.0f);
    box.fMax = PF_Vector3(-1000000.0f, -1000000.0f, 0.0f);
    const bool balloon = PF_WordBalloon::CreateBalloon(fTextParams, mesh, box);
    // The balloon goes in first, and the two counts mark where the glyphs begin. If it made 12
    // points and 1 shape, glyph styling starts at shape 1 and the balloon's points are 0 to 11.
    const int balloonPoints = mesh->CountPoints();
    const int firstShape = mesh->CountShapes();
    // One shape per glyph; a copy, as the dialogs read the layer's own
    // settings while a render thread builds its mesh.
    InsertTextParams glyphs = fTextParams;
    glyphs.OneFill = false;
    text.CreateTextObject(glyphs, Doc()->Height(), 0, {});
    StyleNewShapes(firstShape);
    if (balloon)
        PF_WordBalloon::AdjustMeshForText(fTextParams, mesh, 0, balloonPoints, box);
    // Last, because fitting the balloon to the text can still move points.
    CentreMesh();
}

// Gives the shapes from firstShape on the text's own colours and styles; balloon shapes before it
// keep theirs. Needs a document, which UpdateMesh has checked.
void TextLayer::StyleNewShapes(int firstShape)
{
    M_Mesh* mesh = fMeshLayer->Mesh();
    for (int i = firstShape; i < mesh->CountShapes(); ++i) {
        M_Shape* shape = mesh->Shape(i);
        shape->fMyStyle.fFillCol.SetValue(0, fTextParams.FillCol);
        shape->fMyStyle.fLineCol.SetValue(0, fTextParams.LineCol);
        shape->fMyStyle.fLineWidth = fTextParams.LineWidth;
        shape->fMyStyle.fBrushName = PF_String();
        shape->fMyStyle.fBrush = nullptr;
        shape->fInheritedStyleName = fTextParams.InheritedStyle1;
        shape->fInheritedStyleName2 = fTextParams.InheritedStyle2;
        // The style pointers are looked up from the names just stored, so name and pointer have to
        // be set together.
        shape->fInheritedStyle = Doc()->Style(fTextParams.InheritedStyle1.Buffer());
        shape->fInheritedStyle2 = Doc()->Style(fTextParams.InheritedStyle2.Buffer());
    }
}

// The text and its balloon are centred on the layer origin.
void TextLayer::CentreMesh()
{
    M_Mesh* mesh = fMeshLayer->Mesh();
    if (mesh->CountPoints() == 0)
        return;
    PF_Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        const PF_Vector2 p = mesh->Point(i)->fPos;
        lo = PF_Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = PF_Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    // Points from x = 2 to x = 6 have their centre at 4 and end up from -2 to 2.
    const PF_Vector2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    for (int i = 0; i < mesh->CountPoints(); ++i) {
        M_Point* p = mesh->Point(i);
        p->fPos = PF_Vector2(p->fPos.x - centre.x, p->fPos.y - centre.y);
        // The value at frame 0 follows the moved point, so that the animated and the current
        // position agree.
        p->fAnimPos.SetValue(0, p->fPos);
    }
}

// --- Frames, drawing and media ---

void TextLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    EvaluateCommonFrame(frame, keepValues, muted);
    RunLayerScript();
}

PF_BBox TextLayer::Bounds(int frame, bool flag)
{
    // Measures the mesh as it stands and does not build it: after a change of parameters,
    // UpdateMesh has to run first, as Export does for FBX.
    return fMeshLayer->Bounds(frame, flag);
}

int TextLayer::CountRenderPasses()
{
    // The inner layer counts the passes, so its shapes have to exist by then.
    UpdateMesh();
    return fMeshLayer->CountRenderPasses();
}

void TextLayer::RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                         ZavoRenderOptions* options)
{
    UpdateReferencedLayer(nullptr);
    if (doc)
        SetCurFrameFromDoc(doc);
    UpdateMesh();
    g->Push();
    ApplyCameraImmuneParentTransform(doc ? doc->CurrentFrame() : CurFrame(), g);
    // The inner layer does the drawing, so it needs this layer's mask settings before each render.
    fMeshLayer->fMasking = fMasking;
    fMeshLayer->fMaskExpansion = fMaskExpansion;
    fMeshLayer->RenderMe(doc, g, target, scratch, pass, options);
    g->Pop();
}

void TextLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_TEXT, [this] { return PF_String(RefreshName()); }, [&] { ZavoLayer::GatherMediaFileDescriptors(list); });
}

void TextLayer::GetFontsUsed(PF_StringList* list)
{
    // Lists the name the text asks for, even if this machine would open the fallback font for it.
    // A name already in the list is not added twice.
    if (!fTextParams.FontName.IsEmpty() && !list->Contains(fTextParams.FontName.Buffer()))
        list->Add(fTextParams.FontName.Buffer());
}
