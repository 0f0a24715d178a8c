#include "pf_wordballoon.h"

#include "inserttextparams.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_bbox.h"
#include "pf_documentformat.h"
#include "pf_pathlist.h"
#include "zavoconsole.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kBalloonsFolder = "Word Balloons";
constexpr const char* kEditionFolder = "Rez";
constexpr const char* kTextRegion = "Text Region";
constexpr const char* kDocumentType = "application/x-vnd.pf_zavodoc";
constexpr PF_DocumentFormatType kMainDocument = 1;
constexpr PF_DocumentFormatType kLegacyTextDocument = 20;
constexpr int kVectorLayer = 1;
constexpr int kPoseFrame = 10000;

PF_WordBalloon::UserFolderSource sUserFolder = nullptr;
PF_WordBalloon::FactoryFolderSource sFactoryFolders = nullptr;

// The leading decimal integer of a field, as a "%d" conversion reads it
// (white space, an optional sign, digits); 0 without digits. Saturates.
int LeadingInteger(const char* text, int length)
{
    int i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

PF_Path BalloonCandidate(const PF_Path& folder, const char* name, PF_DocumentFormatType type)
{
    PF_Path path = folder;
    path.Append(name);
    path.AddExtension(PF_DocumentFormat::FileExtensionForType(type, false).Buffer());
    return path;
}

// A balloon is named by its document's base name. A name with a separator or
// one of the dot folders, which a document's text layer or a script may
// carry, would reach past the balloon folders to any document on disk.
bool IsPlainBalloonName(const char* name)
{
    return std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

PF_Vector2 ScaledAbout(PF_Vector2 p, PF_Vector2 centre, PF_Vector2 scale)
{
    return PF_Vector2(centre.x + (p.x - centre.x) * scale.x, centre.y + (p.y - centre.y) * scale.y);
}

void ScalePoints(M_Mesh& mesh, int first, int end, PF_Vector2 centre, PF_Vector2 scale)
{
    for (int i = first; i < end; ++i)
        mesh.fPoints[i]->fPos = ScaledAbout(mesh.fPoints[i]->fPos, centre, scale);
}

// The stretch that makes the region as wide and as high as the text. Without
// text, or for a region of no width or height, the stretch has no meaning and
// the balloon keeps its drawn size.
PF_Vector2 RegionScale(const InsertTextParams& params, const PF_BBox& text, const PF_BBox& region)
{
    const float regionWidth = region.fMax.x - region.fMin.x;
    const float regionHeight = region.fMax.y - region.fMin.y;
    if (text.IsEmpty() || !(regionWidth > 0.0f) || !(regionHeight > 0.0f))
        return PF_Vector2(1.0f, 1.0f);
    PF_Vector2 scale((text.fMax.x - text.fMin.x) / regionWidth, (text.fMax.y - text.fMin.y) / regionHeight);
    if (params.BalloonSizeProportional) {
        const float larger = std::max(scale.x, scale.y);
        scale.Set(larger, larger);
    }
    return scale;
}

void Recolour(M_Mesh& balloon, const InsertTextParams& params)
{
    for (int s = 0; s < balloon.CountShapes(); ++s) {
        M_Style& style = balloon.fShapes[s]->fMyStyle;
        if (params.BalloonFill)
            style.fFillCol.SetValue(0, params.BalloonFillCol);
        if (params.BalloonStroke)
            style.fLineCol.SetValue(0, params.BalloonLineCol);
        style.fLineWidth = params.BalloonLineWidth;
    }
}

void FlipBalloon(M_Mesh& balloon, bool flipH, bool flipV)
{
    PF_BBox box;
    for (int i = 0; i < balloon.CountPoints(); ++i) {
        box.AccumulatePoint(balloon.fPoints[i]->fPos);
        balloon.fPoints[i]->fSelected = true;
    }
    const PF_Vector2 centre = box.Center2D();
    ZavoGlobals::ActiveSelectionIsKeyframes = false;
    balloon.PrepMovePoints();
    for (int i = 0; i < balloon.CountPoints(); ++i) {
        M_Point* point = balloon.fPoints[i];
        PF_Vector2 p = point->fTempPos;
        if (flipH)
            p.x = centre.x + (centre.x - p.x);
        if (flipV)
            p.y = centre.y + (centre.y - p.y);
        point->fPos = p;
        point->fAnimPos.SetValue(0, p);
    }
}

// Sets the balloon in the poses the text options chose: the named actions are
// blended on a frame out of the way and that frame becomes the drawing.
void PoseBalloon(ZavoLayer& layer, const PF_String& poses)
{
    std::vector<PF_String> names;
    std::vector<float> weights;
    for (int a = 0; a < layer.CountActions(); ++a) {
        const int percent = PF_WordBalloon::ValueFromBalloonPoseString(layer.ActionName(a), poses);
        if (percent == 0)
            continue;
        names.emplace_back(layer.ActionName(a));
        weights.push_back(percent / 100.0f);
    }
    if (names.empty())
        return;
    layer.BlendPosesWithMode(kPoseFrame, 1, static_cast<int>(names.size()), names.data(), weights.data(), nullptr);
    layer.CopyFrame(kPoseFrame, 0, true);
    layer.DeleteFrame(kPoseFrame, true);
}

// Reads the text region into box, then takes its points and its group out of
// the balloon: they only mark where the text goes.
bool TakeTextRegion(M_Mesh& balloon, PF_BBox& box)
{
    M_PointGroup* region = nullptr;
    for (int g = 0; g < balloon.CountGroups() && !region; ++g) {
        if (std::strcmp(balloon.fGroups[g]->Name(), kTextRegion) == 0)
            region = balloon.fGroups[g];
    }
    if (!region || region->CountPoints() < 2)
        return false;
    balloon.fCleanupEnabled = false;
    while (region->CountPoints() > 0) {
        const int before = region->CountPoints();
        if (const M_Point* point = region->Point(0))
            box.AccumulatePoint(point->fPos);
        balloon.DeletePoint(region->fPointIDs[0], true);
        // An index naming no point deletes nothing; drop it so the walk ends.
        if (region->CountPoints() == before) {
            region->fPointIDs.erase(region->fPointIDs.begin());
            --region->fNumPoints;
        }
    }
    balloon.DeleteGroup(kTextRegion);
    balloon.fCleanupEnabled = true;
    return true;
}

}  // namespace

void PF_WordBalloon::SetFolderSources(UserFolderSource user, FactoryFolderSource factory)
{
    sUserFolder = user;
    sFactoryFolders = factory;
}

PF_Path PF_WordBalloon::BalloonsDir(bool factory, bool second)
{
    if (!factory)
        return sUserFolder ? sUserFolder(kBalloonsFolder) : PF_Path();
    if (!sFactoryFolders)
        return PF_Path();
    const std::unique_ptr<PF_PathList> folders(sFactoryFolders(kBalloonsFolder, kEditionFolder));
    const int index = second ? 1 : 0;
    if (!folders || folders->Count() <= index)
        return PF_Path();
    return PF_Path((*folders)[index]);
}

PF_Path PF_WordBalloon::PathToBalloonFile(const char* name)
{
    if (!name || !*name || !IsPlainBalloonName(name))
        return PF_Path();
    const PF_Path folders[] = {BalloonsDir(false, false), BalloonsDir(true, false), BalloonsDir(true, true)};
    for (const PF_Path& folder : folders) {
        // An unset folder is skipped: its candidates would name files relative
        // to whatever the working folder happens to be.
        if (folder.IsEmpty())
            continue;
        for (PF_DocumentFormatType type : {kMainDocument, kLegacyTextDocument}) {
            PF_Path candidate = BalloonCandidate(folder, name, type);
            if (candidate.FileExists())
                return candidate;
        }
    }
    return PF_Path();
}

int PF_WordBalloon::ValueFromBalloonPoseString(const char* poseName, const PF_String& poses)
{
    if (!poseName || !*poseName || poses.IsEmpty())
        return 0;
    const char* text = poses.Buffer();
    const int length = poses.Length();
    const int nameLength = static_cast<int>(std::strlen(poseName));
    bool inName = true;
    bool matched = false;
    int fieldStart = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\t')
            continue;
        const int fieldLength = i - fieldStart;
        if (inName) {
            matched = fieldLength == nameLength && std::memcmp(text + fieldStart, poseName, nameLength) == 0;
        } else if (matched) {
            return LeadingInteger(text + fieldStart, fieldLength);
        }
        inName = !inName;
        fieldStart = i + 1;
    }
    return 0;
}

bool PF_WordBalloon::CreateBalloon(const InsertTextParams& params, M_Mesh* mesh, PF_BBox& box)
{
    box.Clear();
    if (!mesh || params.BalloonStyle.IsEmpty())
        return false;
    const PF_Path path = PathToBalloonFile(params.BalloonStyle.Buffer());
    if (path.IsEmpty() || path.Type() != kDocumentType)
        return false;
    // Balloons are saved in either document format; the general loader reads both.
    ZavoDoc document;
    if (ZavoRenderDocument::Get().Load(&document, path.Buffer()) != ZavoRenderDocument::kLoaded ||
        document.fLoadError || document.CountLayers() == 0 || document.Layer(0)->LayerType() != kVectorLayer)
        return false;
    auto* layer = static_cast<MeshLayer*>(document.Layer(0));
    if (!params.BalloonPoses.IsEmpty())
        PoseBalloon(*layer, params.BalloonPoses);
    M_Mesh& balloon = layer->fMesh;

    if (params.BalloonFlipH || params.BalloonFlipV) {
        FlipBalloon(balloon, params.BalloonFlipH, params.BalloonFlipV);
        box.Clear();
    }
    if (!TakeTextRegion(balloon, box))
        return false;
    Recolour(balloon, params);
    mesh->Empty();
    mesh->Copy(balloon);
    // The balloon document's styles go with it: its shapes keep only the names.
    for (int i = 0; i < mesh->CountShapes(); ++i)
        mesh->Shape(i)->fInheritedStyle = mesh->Shape(i)->fInheritedStyle2 = nullptr;
    return true;
}

void PF_WordBalloon::AdjustMeshForText(const InsertTextParams& params, M_Mesh* mesh, int first, int count,
                                       PF_BBox& box)
{
    if (!mesh)
        return;
    const int total = mesh->CountPoints();
    if (first < 0 || count < 0 || first > total - count) {
        ZavoConsole::PrintError("M_Mesh:Point - out of range");
        first = std::clamp(first, 0, total);
        count = std::clamp(count, 0, total - first);
    }
    const int end = first + count;
    PF_BBox text;
    for (int i = end; i < total; ++i)
        text.AccumulatePoint(mesh->fPoints[i]->fPos);

    const PF_Vector2 scale = RegionScale(params, text, box);
    const PF_Vector2 regionCentre = box.Center2D();
    ScalePoints(*mesh, first, end, regionCentre, scale);
    const PF_Vector2 newMin = ScaledAbout(PF_Vector2(box.fMin.x, box.fMin.y), regionCentre, scale);
    const PF_Vector2 newMax = ScaledAbout(PF_Vector2(box.fMax.x, box.fMax.y), regionCentre, scale);
    box.fMin.x = newMin.x;
    box.fMin.y = newMin.y;
    box.fMax.x = newMax.x;
    box.fMax.y = newMax.y;

    const PF_Vector2 newCentre = box.Center2D();
    if (!text.IsEmpty()) {
        const PF_Vector2 shift = newCentre - text.Center2D();
        for (int i = end; i < total; ++i)
            mesh->fPoints[i]->fPos = mesh->fPoints[i]->fPos + shift;
    }
    if (count > 0) {
        const float size = params.BalloonSize / 100.0f;
        ScalePoints(*mesh, first, end, newCentre, PF_Vector2(size, size));
    }
}
