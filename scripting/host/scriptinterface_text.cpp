// The script interface's text insertion, text objects, noise and EPS import.
#include "scriptinterface.h"
#include "scriptinterface_p.h"

#include "inserttextparams.h"
#include "interpsetting.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_bbox.h"
#include "pf_colorvector.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_handler.h"
#include "pf_math.h"
#include "pf_textlist.h"
#include "pf_vector3.h"
#include "pf_wordballoon.h"
#include "saturatedframe.h"
#include "textobj.h"
#include "workersettings.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

#include <cstring>

using namespace ScriptInterfacePrivate;

namespace {

constexpr float kTextSizeUnit = 0.000244140625f;  // 2^-12, a font unit
// A large glyph's outline: its shape, a curve and its points, each keyed once.
constexpr std::size_t kGlyphPoints = 32;
constexpr std::size_t kKeyBytes = sizeof(InterpSetting) + 2 * sizeof(PF_Vector3);
constexpr std::size_t kGlyphBytes = sizeof(M_Shape) + sizeof(M_Curve) + kGlyphPoints * (sizeof(M_Point) + kKeyBytes);

}  // namespace

int ScriptInterface::InsertText(const InsertTextParams* params, int line,
                                const std::function<void(bool, float)>& progress)
{
    if (!params || !IsVector(fDrawingLayer))
        return -1;
    M_Mesh* mesh = static_cast<MeshLayer*>(fDrawingLayer)->Mesh();
    const int firstPoint = mesh->CountPoints();
    const float size = params->TextSize != 0 ? static_cast<float>(params->TextSize) * kTextSizeUnit / 100.0f : -1.0f;
    const int layerFrame = Saturated(static_cast<long long>(fFrame) + fDrawingLayer->TotalTimingOffset());
    TextObj text(mesh, layerFrame, size);
    // The balloon is made apart and then joins the layer's drawing, which a
    // balloon made in the layer's own mesh would replace.
    PF_BBox balloonBox;
    M_Mesh balloonMesh;
    const bool balloon = PF_WordBalloon::CreateBalloon(*params, &balloonMesh, balloonBox);
    if (balloon)
        mesh->AppendCopyOf(balloonMesh);
    const int balloonPoints = balloon ? mesh->CountPoints() - firstPoint : 0;
    const int firstTextShape = mesh->CountShapes();  // the balloon keeps its own colours
    text.CreateTextObject(*params, fDoc ? fDoc->Height() : 0, line, progress);
    for (int i = firstTextShape; i < mesh->CountShapes(); ++i) {
        M_Style& style = mesh->Shape(i)->fMyStyle;
        PF_ColorVector colour;
        colour.Set(params->FillCol);
        style.fFillCol.SetValue(0, colour);
        colour.Set(params->LineCol);
        style.fLineCol.SetValue(0, colour);
        style.fLineWidth = params->LineWidth;
    }
    if (balloon)
        PF_WordBalloon::AdjustMeshForText(*params, mesh, firstPoint, balloonPoints, balloonBox);
    mesh->SelectNone();
    PF_BBox box;
    for (int i = firstPoint; i < mesh->CountPoints(); ++i)
        box.AccumulatePoint(mesh->Point(i)->fPos);
    const PF_Vector2 centre = box.IsEmpty() ? PF_Vector2(0, 0)
                                            : PF_Vector2((box.fMin.x + box.fMax.x) / 2, (box.fMin.y + box.fMax.y) / 2);
    for (int i = mesh->CountPoints() - 1; i >= firstPoint; --i) {
        M_Point* point = mesh->Point(i);
        point->fSelected = true;
        if (params->CenterOnOrigin)
            point->fPos = point->fPos - centre;
        point->fAnimPos.SetValue(layerFrame, point->fPos);
    }
    return firstTextShape;
}

std::size_t ScriptInterface::TextOutlineBytes(const char* text)
{
    return text ? std::strlen(text) * kGlyphBytes : 0;
}

void ScriptInterface::InsertText(const char* text, const char* fontName, bool fill, bool stroke, bool oneFill,
                                 bool centred, int line)
{
    if (!IsVector(fDrawingLayer))
        return;
    InsertTextParams params;
    params.Font = 0;
    params.Text = text ? text : "";
    params.FontName = fontName ? fontName : "";
    params.Justification = centred ? 1 : 0;
    params.Fill = fill;
    params.Stroke = stroke;
    params.OneFill = oneFill;
    params.CenterH = false;
    params.Leading = params.Kerning = params.TextSize = 0;
    params.CenterOnOrigin = false;
    params.BalloonSize = 0;
    params.BalloonFillCol = params.BalloonLineCol = rgb_color{0, 0, 0, 0};
    if (M_Shape* shape = WorkerSettings::NewShapeTemplate()) {
        params.LineCol = shape->fMyStyle.fLineCol.value;
        params.FillCol = shape->fMyStyle.fFillCol.value;
        params.LineWidth = shape->fMyStyle.fLineWidth;
    } else {
        params.LineCol = ZavoGlobals::LineCol;
        params.FillCol = ZavoGlobals::FillCol;
        params.LineWidth = ZavoGlobals::LineWidth;
    }
    InsertText(&params, line);
}

void ScriptInterface::FillInFontList(PF_TextList* list)
{
    if (!list)
        return;
    PF_Font::BuildFontTables(nullptr);
    // A name may select the list's first row, and that notice may close what
    // holds the list, and the list with it: the names stop there.
    const PF_DeletionWatch watch(static_cast<PF_View*>(list));
    PF_Font::gFontTableLock.Lock();
    for (int i = 0; i < PF_Font::gNumFonts && !watch.Gone(); ++i)
        if (const auto* name = static_cast<const char*>(PF_Font::gFontNames.ItemAt(i)))
            list->AddItemAlphabetically(name);
    PF_Font::gFontTableLock.Unlock();
}

void ScriptInterface::CreateTextObject()
{
    SendToMainLayer(MainCommand::kDrawInsertText);
}

PF_Vector3 ScriptInterface::NoiseVector(const PF_Vector3* vector, float a, float b)
{
    const PF_Vector3 p = vector ? *vector : PF_Vector3(0, 0, 0);
    return PF_Vector3(PF_Math::Noise(p, a, b), PF_Math::Noise(PF_Vector3(p.x + 16, p.y, p.z), a, b),
                      PF_Math::Noise(PF_Vector3(p.x + 16, p.y, p.z + 16), a, b));
}

void ScriptInterface::ImportEPS(const char* path)
{
    if (!fDoc || !path || !MayChangeLayers("ImportEPS"))
        return;
    // Only an import that made its layer selects it: a file that gave nothing
    // leaves the script on the layer it was working on. The drawing comes in
    // beside that layer, which a document at its bound has no room for.
    const ZavoLayer* before = fDoc->SelLayer();
    if (!fDoc->MayTakeLayers(1, 1, before ? ZavoDoc::LevelOf(*before) : 1, "ScriptInterface:ImportEPS"))
        return;
    fDoc->ImportIllustrator(path, true, nullptr, false, ZavoGlobals::AutoScaleVectorImport, nullptr, false);
    // The import's alert lets panels and scripts run: the document may have
    // gone, and left the interface, by the time it is answered.
    if (fDoc && fDoc->SelLayer() != before) {
        fLayer = fDrawingLayer = fDoc->SelLayer();
        HandObjectsToScripts();
    }
}
