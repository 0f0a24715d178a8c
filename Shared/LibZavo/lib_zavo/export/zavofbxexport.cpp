/*
 * Builds an FBX scene in memory from a document and hands it to the FBX library's exporter.
 * ExportDocumentFBX owns the manager and sets the order: scene and information first, then
 * animation stacks, camera and layers, and the write last. The options message is the channel to
 * the layers: manager, scene, scale and animation layers travel to them as entries, and a picture
 * failure comes back the same way. The functions outside the unnamed namespace hold the key,
 * option and naming rules in one place for other exporters to call.
 */
#include "zavofbxexport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxanimstack.h"
#include "fbxcamera.h"
#include "fbxdocumentinfo.h"
#include "fbxexporter.h"
#include "fbxglobalsettings.h"
#include "fbxiopluginregistry.h"
#include "fbxiosettings.h"
#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxobject.h"
#include "fbxproperty.h"
#include "fbxscene.h"
#include "fbxtime.h"
#include "imagelayer.h"
#include "interpsetting.h"
#include "pf_alert.h"
#include "pf_error.h"
#include "pf_message.h"
#include "pf_path.h"
#include "saturatedframe.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"

void TagFbxObjectAsOrviaStudio(void* object)
{
    // The cast is unchecked, so the pointer has to come from an FbxObject; null is ignored.
    auto* target = static_cast<zfbx::FbxObject*>(object);
    if (!target)
        return;
    zfbx::FbxProperty tag = zfbx::FbxProperty::Create(target, zfbx::FbxGetDataTypeFromEnum(zfbx::eFbxBool),
                                                      "JQZ_FBX", "", true);
    tag.ModifyFlag(zfbx::FbxPropertyFlags::eUserDefined, true);
    tag.Set(true);
}

std::string FbxSafeImageName(const std::string& layerName)
{
    // The limit counts bytes, not characters, so a name in a multi-byte script keeps fewer
    // characters.
    constexpr size_t kMaxBytes = 100;
    std::string out;
    // The bytes are read as unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative,
    // pass the "below 0x20" test and turn into underscores.
    for (unsigned char c : layerName)
        out.push_back(c == '/' || c == '\\' || c < 0x20 || c == 0x7f ? '_' : char(c));
    // A leading dot would hide the file, and "." or ".." would name a folder.
    size_t dots = 0;
    // Each leading dot becomes one underscore, so "..a" turns into "__a" and the length stays the
    // same.
    while (dots < out.size() && out[dots] == '.')
        ++dots;
    out.replace(0, dots, std::string(dots, '_'));
    if (out.size() > kMaxBytes) {
        // The cut moves back while it stands on a continuation byte. With three-byte characters,
        // byte 100 is the middle of the one starting at 99, so the name ends at 99 bytes with 33
        // whole characters.
        size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80)
            --cut;  // never split a UTF-8 sequence
        out.resize(cut);
    }
    return out.empty() ? std::string("layer") : out;
}

namespace {

using namespace zfbx;

constexpr float kGlobalScale = 100.0f;  // document units to FBX units
constexpr float kPi = 3.14159265358979323846f;
constexpr const char* kErrorDomain = "ZavoFBXExport";

FbxTime Seconds(double seconds)
{
    FbxTime t;
    t.SetSecondDouble(seconds);
    return t;
}

double Degrees(float radians)
{
    return double(radians * 180.0f / kPi);
}

// A manager is released through its own Destroy(), not with delete. Nothing here destroys the
// scene, the settings or the exporter one by one; they are left to the manager.
struct ManagerDeleter {
    void operator()(FbxManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<FbxManager, ManagerDeleter>;

// The result is false in every case, so a failing function can set the reason and return in one
// statement. With a null `error` the reason is dropped.
bool SetError(PF_Error** error, const std::string& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(-1, PF_String(reason.c_str()), kErrorDomain);
    return false;
}

// A stack running from 0 to `stopSeconds` with its one animation layer.
FbxAnimStack* AddStack(FbxScene* scene, const char* name, const char* layerName, double stopSeconds)
{
    // ExportDocumentFBX fetches the animation layer back with GetMember(0), so it must stay the
    // first member added.
    FbxAnimStack* stack = FbxAnimStack::Create(scene, name);
    stack->SetLocalTimeSpan(FbxTime(0), Seconds(stopSeconds));
    stack->AddMember(FbxAnimLayer::Create(scene, layerName));
    return stack;
}

// One curve per component of a keyed camera channel, keyed at the channel's keys and
// closed by a constant key 10 frames after the last.
template <typename Channel, typename Value>
void CameraCurve(Channel& channel, float fps, FbxAnimCurve* curve, Value value)
{
    // A channel without keys gets no curve keys, which leaves the fixed value ExportCamera has
    // already put on the property.
    if (channel.CountKeys() < 1)
        return;
    curve->KeyModifyBegin();
    for (int k = 0; k < channel.CountKeys(); ++k) {
        // Keys are placed by frame number over frame rate: at 24 fps, frame 12 lands at 0.5
        // seconds.
        const int f = channel.GetKeyWhen(k);
        FbxAddChannelKey(curve, f / double(fps), value(channel.GetValue(f)), channel.GetKeyInterpModeByID(k));
    }
    // The sum is made in long long, so a key near the largest int cannot overflow before Saturated
    // brings it back to an int. For a last key at frame 48 and 24 fps, the closing key is at frame
    // 58, about 2.42 seconds.
    const int last = Saturated(channel.GetKeyWhen(channel.CountKeys() - 1) + 10LL);
    FbxAddConstantKey(curve, last / double(fps), value(channel.GetValue(last)));
    curve->KeyModifyEnd();
}

void ExportCamera(ZavoDoc& doc, FbxScene* scene, FbxAnimLayer* base)
{
    FbxCamera* camera = FbxCamera::Create(scene, "Zavo Camera");
    // In vertical aperture mode FieldOfView is the vertical angle, and the fixed width-to-height
    // ratio below gives the horizontal extent.
    camera->SetApertureMode(FbxCamera::eVertical);
    camera->SetFormat(FbxCamera::eCustomAperture);
    camera->SetAspect(FbxCamera::eFixedRatio, 1.0, double(doc.Width()) / double(doc.Height()));
    camera->FieldOfView.Set(double(FbxFieldOfViewDegrees(doc.fCameraZoom.GetValue(0))));
    FbxNode* node = FbxNode::Create(scene, "Zavo Camera");
    TagFbxObjectAsOrviaStudio(node);
    node->SetNodeAttribute(camera);
    // The values at frame 0 become the node's fixed transform, which is what counts where a
    // channel has no keys.
    const PF_Vector3 track = doc.fCameraTrack.GetValue(0);
    node->LclTranslation.Set(FbxDouble3(track.x * kGlobalScale, track.y * kGlobalScale, track.z * kGlobalScale));
    // An FBX camera looks along its node's positive X axis; the 90 degrees about Y turn that view
    // to negative Z.
    node->LclRotation.Set(
        FbxDouble3(Degrees(doc.fCameraRoll.GetValue(0)), Degrees(doc.fCameraPanTilt.GetValue(0).y) + 90.0, 0));
    scene->GetRootNode()->AddChild(node);

    const float fps = doc.Fps();
    // The curves repeat the conversions of the fixed values above, including the scale and the 90
    // degrees. Change both together, or a keyed camera will stand elsewhere than one without keys.
    CameraCurve(doc.fCameraTrack, fps, node->LclTranslation.GetCurve(base, "X", true),
                [](PF_Vector3 v) { return double(v.x * kGlobalScale); });
    CameraCurve(doc.fCameraTrack, fps, node->LclTranslation.GetCurve(base, "Y", true),
                [](PF_Vector3 v) { return double(v.y * kGlobalScale); });
    CameraCurve(doc.fCameraTrack, fps, node->LclTranslation.GetCurve(base, "Z", true),
                [](PF_Vector3 v) { return double(v.z * kGlobalScale); });
    CameraCurve(doc.fCameraZoom, fps, camera->FieldOfView.GetCurve(base, nullptr, true),
                [](float zoom) { return double(FbxFieldOfViewDegrees(zoom)); });
    CameraCurve(doc.fCameraRoll, fps, node->LclRotation.GetCurve(base, "X", true),
                [](float roll) { return Degrees(roll); });
    CameraCurve(doc.fCameraPanTilt, fps, node->LclRotation.GetCurve(base, "Y", true),
                [](PF_Vector2 v) { return Degrees(v.y) + 90.0; });
}

// The native writer unless a writer describes itself as ASCII.
int WriterFormat(FbxManager* manager)
{
    FbxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
    // The search is case-sensitive and the first match wins; WriterIsFBX keeps out text writers of
    // other formats.
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i)
        if (registry->WriterIsFBX(i) && std::strstr(registry->GetWriterFormatDescription(i), "ascii"))
            return i;
    return registry->GetNativeWriterFormat();
}

bool WriteScene(FbxManager* manager, FbxScene* scene, const char* path, PF_Error** error)
{
    // This is the settings object ExportDocumentFBX attached to the manager, so it has to be
    // attached before this call.
    FbxIOSettings* settings = manager->GetIOSettings();
    // With embedding on, the picture files are read while the scene is exported. They must exist
    // until then, which is why ZavoFbxExportJob removes its image folder only after
    // ExportDocumentFBX has returned.
    for (const char* name : {"Export|AdvOptGrp|Fbx|Material", "Export|AdvOptGrp|Fbx|Texture", EXP_FBX_EMBEDDED,
                             "Export|AdvOptGrp|Fbx|Shape", "Export|AdvOptGrp|Fbx|Gobo",
                             "Export|AdvOptGrp|Fbx|Animation", "Export|AdvOptGrp|Fbx|Global_Settings"})
        settings->SetBoolProp(name, true);
    FbxExporter* exporter = FbxExporter::Create(manager, "");
    if (!exporter->Initialize(path, WriterFormat(manager), settings)) {
        std::printf("Call to FbxExporter::Initialize() failed.\n");
        std::printf("Error returned: %s\n\n", exporter->GetStatus().GetErrorString());
        return SetError(error, exporter->GetStatus().GetErrorString());
    }
    int major = 0, minor = 0, revision = 0;
    FbxManager::GetFileFormatVersion(major, minor, revision);
    std::printf("FBX file format version %d.%d.%d\n\n", major, minor, revision);
    if (!exporter->Export(scene))
        return SetError(error, exporter->GetStatus().GetErrorString());
    return true;
}

}  // namespace

void* FbxOptionPointer(const PF_Message& options, const char* key)
{
    // A missing key and text that does not begin with a number both give null. The number is an
    // address in this process, so it is good only while the object behind it lives.
    const char* text = options.FindText(key);
    long long value = 0;
    if (!text || std::sscanf(text, "%lld", &value) != 1)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

float FbxOptionScale(const PF_Message& options)
{
    // The preset 1 is what a caller gets when the options hold no scale.
    float scale = 1.0f;
    options.Get("FBX_GlobalScale", &scale);
    return scale;
}

// The key is added to a curve already open for changes: CameraCurve calls KeyModifyBegin and
// KeyModifyEnd around its keys, and this function does neither.
void FbxAddChannelKey(FbxAnimCurve* curve, double seconds, double value, int interpMode)
{
    const int i = curve->KeyAdd(Seconds(seconds));
    curve->KeySetValue(i, float(value));
    if (interpMode == INTERP_LINEAR) {
        curve->KeySetInterpolation(i, FbxAnimCurveDef::eInterpolationLinear);
    } else if (interpMode == INTERP_STEP) {
        curve->KeySetInterpolation(i, FbxAnimCurveDef::eInterpolationConstant);
        // The standard constant mode holds this key's value until the next key, rather than taking
        // on the next one's early.
        curve->KeySetConstantMode(i, FbxAnimCurveDef::eConstantStandard);
    } else {
        curve->KeySetInterpolation(i, FbxAnimCurveDef::eInterpolationCubic);
        curve->KeySetTangentMode(i, FbxAnimCurveDef::eTangentGenericClamp);
    }
}

void FbxAddConstantKey(FbxAnimCurve* curve, double seconds, double value)
{
    FbxAddChannelKey(curve, seconds, value, INTERP_STEP);
}

float FbxFieldOfViewDegrees(float zoom)
{
    // Zoom 1 gives 60 degrees and zoom 2 gives 30. The two limits are 0.25 and 160 degrees in
    // radians, reached at zooms of 240 and 0.375. A zoom of 0 divides to infinity and ends at 160;
    // a negative one ends at 0.25.
    const float fov = (kPi / 3.0f) / zoom;
    if (fov < 0.004363323f)
        return 0.25f;
    if (fov > 2.792527f)
        return 160.0f;
    return fov * 180.0f / kPi;
}

bool ExportDocumentFBX(ZavoDoc& doc, PF_IoStream* stream, PF_Message* optionsIn, PF_Error** error)
{
    PF_Message local;
    PF_Message& options = optionsIn ? *optionsIn : local;
    ManagerPtr manager(FbxManager::Create());
    if (!manager) {
        std::printf("Error: Unable to create FBX Manager!\n");
        return SetError(error, "Unable to create FBX Manager");
    }
    std::printf("%s\n", FbxManager::GetVersion());  // names our writer and its version
    manager->SetIOSettings(FbxIOSettings::Create(manager.get(), "IOSRoot"));

    const char* path = options.FindText("path");
    // Both choices are copied into a std::string at once, because the PF_Path is a temporary that
    // is gone after this statement.
    const std::string sceneName =
        path && *path ? std::string(PF_Path(path).BaseName().Buffer()) : std::string(PF_AlertString("/Zavo/Document/ZavoFBXExport=Zavo FBX Export"));
    FbxScene* scene = FbxScene::Create(manager.get(), sceneName.c_str());
    if (!scene) {
        std::printf("Error: Unable to create FBX scene!\n");
        return SetError(error, "Unable to create FBX scene");
    }
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager.get(), "SceneInfo");
    info->mTitle = sceneName;
    info->mAuthor = "Created by Zavo.";
    info->mRevision = "Zavo document format version " + std::to_string(ZavoDoc::kLegacyVersion);
    info->mKeywords = "Zavo";
    scene->SetDocumentInfo(info);

    bool written = false;
    {
        // Only this thread stops previewing: the canvas keeps drawing what the user chose.
        const ZavoGlobals::FBXPreviewSuspension noPreview;
        // These entries must be in place before any layer exports, since layers find the scene
        // through them. They point at objects of this call's manager and are good only until it
        // returns.
        options.SetPtr("FBX_Manager", manager.get());
        options.SetPtr("FBX_Scene", scene);
        options.Set("FBX_GlobalScale", kGlobalScale);

        const float fps = doc.Fps();
        FbxAnimStack* mainlineStack = AddStack(scene, "Mainline", "Mainline", doc.EndFrame() / double(fps));
        FbxAnimLayer* mainline = mainlineStack->GetMember(0);
        options.SetPtr("FBX_AnimBaseLayer", mainline);
        // The options get the address of this local, not its contents, so it has to outlive the
        // layer loop.
        PF_Message actions;  // action name -> its animation layer; lives until this call returns
        if (doc.CountLayers() > 0) {
            // Only the last layer's actions get stacks. One for which IsSmartBonePose holds is
            // passed over, so layers find no entry under its name.
            ZavoLayer* top = doc.Layer(doc.CountLayers() - 1);
            for (int i = 0; i < top->CountActions(); ++i) {
                const std::string name = top->ActionName(i);
                if (top->IsSmartBonePose(name.c_str()))
                    continue;
                const double stop = top->PoseDuration(name.c_str()) / double(fps);
                actions.SetPtr(name.c_str(), AddStack(scene, name.c_str(), name.c_str(), stop)->GetMember(0));
            }
        }
        options.SetPtr("FBX_AnimLayerList", &actions);
        AddStack(scene, "_DummyStack_", "_DummyLayer_", 0.0);
        // The current stack is set both as an object and by name; the name has to match the one
        // given to AddStack above.
        scene->SetCurrentAnimationStack(mainlineStack);
        scene->ActiveAnimStackName.Set("Mainline");
        ExportCamera(doc, scene, mainline);
        scene->GetGlobalSettings().SetAmbientColor(FbxColor(1, 1, 1, 1));
        scene->GetGlobalSettings().SetDefaultCamera("Camera Switcher");

        for (int i = 0; i < doc.CountLayers(); ++i) {
            ZavoLayer* layer = doc.Layer(i);
            // Type 6 is ET_FBX. Hidden and edit-only layers add nothing to the scene.
            if (layer->SupportsExportType(6) && layer->fVisible && !layer->fEditOnly)
                layer->Export(stream, 6, options);
        }
        // `actions` ends with this block, so its address is taken out of the options, which may
        // belong to the caller.
        options.SetPtr("FBX_AnimLayerList", nullptr);

        // A scene without a picture it should show is not written: the file there stays.
        const char* target = options.FindText("path");
        // The picture error is tested first and so wins even when a path is given. With no path,
        // `written` stays false and no error is set.
        if (options.HasKey(ImageLayer::kPictureErrorKey))
            SetError(error, options.GetString(ImageLayer::kPictureErrorKey).Buffer());
        else if (FbxOptionPointer(options, "FBX_Manager") && FbxOptionPointer(options, "FBX_Scene") && target && *target)
            written = WriteScene(manager.get(), scene, target, error);
    }
    return written;
}
