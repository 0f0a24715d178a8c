// The 3D layer: its defaults, copying, frame evaluation, bounds, source model,
// export dispatch and the media its materials use. Persistence lives in
// mesh3dlayer_storage.cpp, the OBJ and POV-Ray writers in
// mesh3dlayer_export.cpp, drawing in mesh3dlayer_draw.cpp and
// mesh3dlayer_canvas.cpp.
#include "mesh3dlayer.h"

#include "layermediadescriptors.h"
#include "pf_message.h"
#include "pf_secureaccess.h"
#include "pf_stringlist.h"
#include "pf_texturecache.h"
#include "zavodoc.h"

#include <cstdlib>
#include <cstring>
#include <string>

// glibc's random_r generator with its own state, one per layer.
struct Mesh3DLayer::StrokeRandom {
    // initstate_r makes data point into state, so this struct must not be copied or moved as plain
    // bytes; the copy would go on using the old buffer. Copied layers therefore make a new one.
    random_data data{};
    char state[128]{};
};

namespace {

// A mask rather than a bit number, used as & ~2.
constexpr int kConstructionCurvesBit = 2;
constexpr const char* kImagesFolder = "Images";
constexpr const char* kMoviesFolder = "Movies";

// An empty path names no file and so does not count as missing.
bool IsMissingFile(const PF_Path& path)
{
    return !path.IsEmpty() && !path.FileExists();
}

}  // namespace

Mesh3DLayer::Mesh3DLayer() : fStrokeRandom(std::make_unique<StrokeRandom>())
{
    fParentBone = -3;
    fScaleCompensation = false;
    fQualityFlags &= ~kConstructionCurvesBit;
    // Gives the generator a valid state from the start, as random_r must not run on one that was
    // never initialised.
    SeedStrokes(0);
}

Mesh3DLayer::~Mesh3DLayer()
{
    // The access object is allocated separately and lies outside the layer's own bytes, so this
    // call does not cover it; DropSourceMeshAccess makes its own call for it.
    CutScriptsLoose(this, sizeof(*this));
    DropSourceMeshAccess();
}

ZavoLayer* Mesh3DLayer::newMesh3DLayer()
{
    return new Mesh3DLayer();
}

// Answers for this class and, through the base, for its ancestors; a null name matches nothing.
bool Mesh3DLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "Mesh3DLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

// The base's copy, then the 3D layer's own data; the copy shares nothing with
// this layer and loads its pictures again when it is first drawn.
Mesh3DLayer::Mesh3DLayer(const Mesh3DLayer& other)
    : ZavoLayer(other),
      f3DOptions(other.f3DOptions),
      fEdgeOffset(other.fEdgeOffset),
      fMaxDrawFaces(other.fMaxDrawFaces),
      fPickedFace(other.fPickedFace),
      fSourceMeshPath(other.fSourceMeshPath),
      fTransformedPoints(other.fTransformedPoints),
      fStrokeRandom(std::make_unique<StrokeRandom>())
{
    // The bit is cleared here as well, in case the source layer had it set after construction.
    fQualityFlags &= ~kConstructionCurvesBit;
    fParentBone = other.fParentBone;
    fScaleCompensation = other.fScaleCompensation;
    // The copy gets an access object of its own. Where that object has a path, it replaces the one
    // copied in the initialiser list.
    if (other.fSourceMeshAccess) {
        fSourceMeshAccess = std::make_unique<PF_SecureAccess>(*other.fSourceMeshAccess);
        if (!fSourceMeshAccess->Path().IsEmpty())
            fSourceMeshPath = fSourceMeshAccess->Path();
    }
    const M_Mesh3D& from = other.fMesh;
    // Emptied first, so that the loop below leaves exactly the source's materials at the same
    // indices.
    fMesh.fMaterials.clear();
    fMesh.fCurMaterial = from.fCurMaterial;
    fMesh.fClockwise = from.fClockwise;
    fMesh.fPoints = from.fPoints;
    fMesh.fNormals = from.fNormals;
    fMesh.fTexturePoints = from.fTexturePoints;
    for (const auto& material : from.fMaterials)
        fMesh.fMaterials.push_back(material->CopySettings());
    fMesh.fFaces = from.fFaces;
    fMesh.fEdges = from.fEdges;
    // The copy starts from the seed of frame 0, not from where the source's generator stands.
    SeedStrokes(0);
}

ZavoLayer* Mesh3DLayer::Clone() const
{
    return new Mesh3DLayer(*this);
}

// Frame and flag are ignored: the box spans the mesh's points as stored. A mesh without points
// returns the box as it was constructed.
PF_BBox Mesh3DLayer::Bounds(int, bool)
{
    PF_BBox box;
    for (const PF_Vector3& p : fMesh.fPoints)
        box.AccumulatePoint(p);
    return box;
}

M_Face3D* Mesh3DLayer::PickedFaceByID(int i)
{
    // Past the end is no face, and no mistake: the picked face may be gone.
    return i >= fMesh.CountFaces() ? nullptr : fMesh.Face(i);
}

// ---- Source model --------------------------------------------------------------------------

// The text after the last "." of the file name, as written (no case folding).
std::string Mesh3DLayer::SourceExtension() const
{
    // A dot before the last slash belongs to a folder: "/models.v2/cube" has no extension,
    // "/models.v2/cube.obj" has "obj". A name ending in a dot gives the empty string too.
    const std::string text(fSourceMeshPath.Buffer());
    const size_t dot = text.rfind('.'), slash = text.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : text.substr(dot + 1);
}

// An empty or null path just unlinks the model and returns true; the mesh is not touched here. The
// access object survives only if keepAccess is set and the path is the present one, since it was
// obtained for that path.
bool Mesh3DLayer::SetSourceMesh(const char* path, bool keepAccess, const std::atomic<bool>* cancel)
{
    bool read = true;
    const PF_Path old = fSourceMeshPath;
    const char* text = path ? path : "";
    if (!(keepAccess && path && std::strcmp(text, fSourceMeshPath.Buffer()) == 0))
        DropSourceMeshAccess();
    fSourceMeshPath = PF_Path(text);
    if (!fSourceMeshPath.IsEmpty()) {
        // Declared outside the inner if so that the copy, with the user added to it, lives until
        // the import has returned.
        std::unique_ptr<PF_SecureAccess> use;
        if (fSourceMeshAccess) {
            use = std::make_unique<PF_SecureAccess>(*fSourceMeshAccess);
            use->AddUser();
        }
        const std::string extension = SourceExtension();
        if (extension == "obj")
            read = fMesh.ImportOBJ(text, cancel);
        else if (extension == "off")
            read = fMesh.ImportOFF(text, cancel);
        else
            read = false;  // no reader takes it: "CUBE.OBJ" is not read either
    }
    // The path was stored before reading, so the document hears of a change even if the import
    // failed. Setting the same path again reads the file anew but sends no notice.
    if (fDoc && std::strcmp(old.Buffer(), fSourceMeshPath.Buffer()) != 0)
        fDoc->MediaPathChanged(old.Buffer(), fSourceMeshPath.Buffer());
    return read;
}

void Mesh3DLayer::DropSourceMeshAccess()
{
    // Must come before the reset, while the object still exists at that address.
    if (fSourceMeshAccess)
        CutScriptsLoose(fSourceMeshAccess.get(), sizeof(PF_SecureAccess));
    fSourceMeshAccess.reset();
}

// ---- Export --------------------------------------------------------------------------------

void Mesh3DLayer::Export(PF_IoStream* stream, int type, PF_Message& message)
{
    // Edit-only layers write nothing and add no message; neither does a type other than the two
    // below.
    if (fEditOnly)
        return;
    if (type == kExportPOV)
        ExportPOV(stream, message);
    else if (type == kExportOBJ)
        ExportOBJ(stream, message);
}

// ---- Media ---------------------------------------------------------------------------------

void Mesh3DLayer::ReleaseGPUTextures()
{
    ZavoLayer::ReleaseGPUTextures();
    for (int i = 0; i < fMesh.CountMaterials(); ++i)
        fMesh.Material(i)->ReleaseTexture();
}

// Copies a map into folder/Images or folder/Movies; the material is relinked
// only when the copy succeeded.
bool Mesh3DLayer::GatherMap(M_Material3D& material, bool texture, const char* folder,
                            const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    // Worked on as a local copy, so the material keeps its old link if gathering fails.
    PF_Path path = texture ? material.lua_texturePath : material.lua_opacityPath;
    const PF_SecureAccess* access = texture ? material.textureAccess.get() : material.opacityAccess.get();
    // Whatever is not "video" goes to the pictures folder, an unknown type included.
    const char* sub = std::strcmp(path.Supertype().Buffer(), "video") == 0 ? kMoviesFolder : kImagesFolder;
    if (!GatherFile(path, access, folder, sub, keep, renameOnConflict))
        return false;
    if (texture)
        material.SetTexturePath(path.Buffer(), nullptr);
    else
        material.SetOpacityPath(path.Buffer(), nullptr);
    return true;
}

bool Mesh3DLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool copied = ZavoLayer::GatherMediaFiles(folder, keep, renameOnConflict);
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        M_Material3D& material = *fMesh.Material(i);
        // With &= the call is made even when copied is already false, so one failure does not keep
        // the remaining maps from being gathered; && would skip them.
        copied &= GatherMap(material, true, folder, keep, renameOnConflict);
        copied &= GatherMap(material, false, folder, keep, renameOnConflict);
        // Only after both maps, since GatherMap hands these access objects to GatherFile.
        material.DropAccesses();
    }
    return copied;
}

void Mesh3DLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    // The base's own branch stands nested inside this layer's.
    LayerMediaDescriptors::Gather(list, LT_3D, [this] { return PF_String(Name()); }, [&] {
        ZavoLayer::GatherMediaFileDescriptors(list);
        // Adds one entry per use without looking for repeats: a picture used by two materials is
        // appended twice. Empty paths are left out.
        auto leaf = [list](const PF_Path& path) {
            if (path.IsEmpty())
                return;
            PF_Message message;
            message.Set("FilePath", path.Buffer());
            message.Set("NodeType", "Leaf");  // no sandbox: bookmarks are never written
            list->push_back(message);
        };
        leaf(fSourceMeshPath);
        for (int i = 0; i < fMesh.CountMaterials(); ++i) {
            const M_Material3D& material = *fMesh.Material(i);
            leaf(material.lua_texturePath);
            leaf(material.lua_opacityPath);
        }
    });
}

// Stops at the first hit. Empty map paths are handed to the test as well, so it has to cope with
// them.
bool Mesh3DLayer::HasMissingMedia(const MissingFileTest& missing)
{
    if (ZavoLayer::HasMissingMedia(missing))
        return true;
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        const M_Material3D& material = *fMesh.Material(i);
        if (missing(material.lua_texturePath) || missing(material.lua_opacityPath))
            return true;
    }
    return false;
}

// Lists bare file names, unlike GetAllMediaUsed, which lists full paths.
void Mesh3DLayer::BuildMissingMediaList(PF_StringList* names)
{
    ZavoLayer::BuildMissingMediaList(names);
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        const M_Material3D& material = *fMesh.Material(i);
        for (const PF_Path* path : {&material.lua_texturePath, &material.lua_opacityPath})
            if (IsMissingFile(*path))
                names->Add(path->Name().Buffer());
    }
}

void Mesh3DLayer::GetAllMediaUsed(PF_StringList* list)
{
    ZavoLayer::GetAllMediaUsed(list);
    for (int i = 0; i < fMesh.CountMaterials(); ++i) {
        const M_Material3D& material = *fMesh.Material(i);
        // Materials often share a picture, so each path is added only if it is not in the list
        // yet.
        for (const PF_Path* path : {&material.lua_texturePath, &material.lua_opacityPath})
            if (!path->IsEmpty())
                list->AddIfUnique(path->Buffer());
    }
}

void Mesh3DLayer::MediaModifiedAtPath(const char* path)
{
    for (int i = 0; i < fMesh.CountMaterials(); ++i)
        fMesh.Material(i)->MapFileChanged(path);
}

bool Mesh3DLayer::ReferencesMediaOutsideDir(const char* dir)
{
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    // Without a directory, any source model counts as outside; an empty path never does.
    if (!fSourceMeshPath.IsEmpty() && (!dir || !PathIsInside(fSourceMeshPath.Buffer(), dir)))
        return true;
    for (int i = 0; i < fMesh.CountMaterials(); ++i)
        if (fMesh.Material(i)->ReferencesMediaOutsideDir(dir))
            return true;
    return false;
}

// ---- Stroke generator ----------------------------------------------------------------------

void Mesh3DLayer::SeedStrokes(int frame)
{
    // initstate_r saves into the old state if data still points to one, so data is zeroed to look
    // unused. Seeding the same frame again repeats the same sequence, whatever was drawn before;
    // frame 3 takes seed 7.
    fStrokeRandom->data = random_data{};
    // Odd seeds: never the 0 that the generator takes as 1, so no two frames share one.
    initstate_r(static_cast<unsigned int>(frame) * 2u + 1u, fStrokeRandom->state, sizeof fStrokeRandom->state,
                &fStrokeRandom->data);
}

// Yields 0 to 2147483647 and advances the state, so the order and number of calls decide what
// later strokes get.
int Mesh3DLayer::NextRandomInt()
{
    int32_t value = 0;
    random_r(&fStrokeRandom->data, &value);
    return value;
}

// Divides by 2^31, so 1073741824 gives 0.5. The range includes 1: the largest values lie closer to
// it than a float can tell, and the cast rounds them up, so a caller scaling this to an index must
// allow for it.
float Mesh3DLayer::NextRandom()
{
    return static_cast<float>(static_cast<double>(NextRandomInt()) / 2147483648.0);
}
