// The common part of a JSON layer object. Every key is optional; a key of the
// wrong JSON kind makes the reader throw, and nothing here catches it.
#include "zavolayer.h"

#include "grouplayer.h"
#include "pf_secureaccess.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"

#include <initializer_list>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

using KeyedChannel = std::pair<const char*, AnimChannel*>;

// Hands the reader to the channel only if an object stands under the key; with the key absent Load
// is not called and the channel keeps the value it had. The object is open while the channel
// reads, so the channel finds its own keys at the top level of the reader.
void ReadChannel(const ZavoDocReader& reader, const char* key, AnimChannel* channel)
{
    reader.readObject(key, false, [&] { channel->Load(reader, true, false); });
}

// Opens the named object once and looks up each channel inside it by key, so the order of the list
// need not match the order in the file. If the object is absent, none of its channels is touched.
void ReadChannelObject(const ZavoDocReader& reader, const char* object, std::initializer_list<KeyedChannel> channels)
{
    reader.readObject(object, false, [&] {
        for (const auto& [key, channel] : channels)
            ReadChannel(reader, key, channel);
    });
}

// A media path as a file reference, or in its older plain form when the
// reference is absent. True when either was present.
bool ReadMediaPath(const ZavoDocReader& reader, const char* refKey, const char* pathKey, PF_Path& path)
{
    // The reference wins when both forms are present, and the plain key is not even looked at
    // then. WriteMediaPath writes both, so a file saved here takes this first branch as long as
    // the reference can be read.
    if (reader.readPath(refKey, path, false, false))
        return true;
    return reader.readValue(pathKey, path, false, false);
}

// Counterpart of ReadChannel. The key has to go out first, since Save on the channel writes only
// the value that belongs to it.
void WriteChannel(ZavoDocWriter& writer, const char* key, AnimChannel* channel)
{
    writer.writeKey(key);
    channel->Save(writer, true, false);
}

// Counterpart of ReadChannelObject. The object is written even for channels nobody has changed,
// and the key strings must stay the same as in the matching list in Load, because nothing else
// ties the two lists together.
void WriteChannelObject(ZavoDocWriter& writer, const char* object, std::initializer_list<KeyedChannel> channels)
{
    writer.writeKey(object);
    writer.startObject();
    for (const auto& [key, channel] : channels)
        WriteChannel(writer, key, channel);
    writer.endObject();
}

void WriteMessage(ZavoDocWriter& writer, const char* key, const PF_Message& message)
{
    // An empty message leaves no key at all. Load relies on its own reset for this case: it
    // replaces the message with an empty one before reading, so a missing key comes back as empty
    // and not as the old content.
    if (message.CountKeys() == 0)
        return;
    writer.writeKey(key);
    writer.writeItem(message);
}

// A media path as a file reference followed by its plain form; nothing when empty.
void WriteMediaPath(ZavoDocWriter& writer, const char* refKey, const char* pathKey, const PF_Path& path)
{
    // No key is written for an empty path, so ReadMediaPath returns false for it and Load then
    // skips both the media search and the script reset.
    if (path.IsEmpty())
        return;
    writer.writeKey(refKey);
    writer.writePath(path);
    writer.writeValue(pathKey, path);
}

}  // namespace

// The base class has no keys of its own to add. An override writes into the object that SaveObject
// has already opened, so it must write key and value pairs and leave the object open.
void ZavoLayer::SaveSelf(ZavoDocWriter&) {}

void ZavoLayer::Save(ZavoDocWriter& w, const char* key)
{
    // A null key means the caller has already placed the writer where a bare value may stand, such
    // as in an array.
    if (key)
        w.writeKey(key);
    // Groups are written out directly even for a writer that accepts stored records; other layers
    // may then hand over the record kept from an earlier save instead of being written again.
    if (w.ReusesLayerRecords() && !IsGroupType())
        SaveThroughUndoRecord(w);
    else
        SaveObject(w);
}

// Reuses the stored record while it still matches the layer's modification stamp and secondary
// selection, and rewrites it otherwise. For an untouched layer the cost is one comparison and one
// writeRecord call.
void ZavoLayer::SaveThroughUndoRecord(ZavoDocWriter& w)
{
    // This has to come before the record is checked. A followed or referenced layer may have got a
    // new UUID without this layer being edited; the refresh then marks this layer modified, and
    // the check below sees that.
    RefreshReferenceUUIDs();
    // The selection is compared alongside the stamp because SaveObject writes it when the writer
    // has no document path. The callback calls SaveObject and not Save, which could lead back into
    // this method.
    if (!fUndoRecord.Shows(fModifiedStamp, fSecondarySelection))
        fUndoRecord.Rewrite(fModifiedStamp, fSecondarySelection, [this](ZavoDocWriter& own) { SaveObject(own); });
    // Asked a second time because a rewrite need not end with a record that matches. In that case
    // the layer is written in full, so the writer receives an object either way.
    if (fUndoRecord.Shows(fModifiedStamp, fSecondarySelection))
        w.writeRecord(fUndoRecord.Record());
    else
        SaveObject(w);
}

// Writes the complete layer object: first the keys of the derived class, then the common ones.
// Both share one flat object, so a key used by a SaveSelf override must not repeat one of the
// names below.
void ZavoLayer::SaveObject(ZavoDocWriter& w)
{
    w.startObject();
    SaveSelf(w);
    // Repeated here because Save reaches this method directly for groups and for writers that take
    // no records. It must precede the UUID values further down, which would otherwise be written
    // as they stood before a rename of their targets.
    RefreshReferenceUUIDs();

    w.writeValue("name", fName.Buffer());
    w.writeValue("uuid", fUUID.Buffer());
    // The secondary selection is written only when the writer has no document path, so a save that
    // names a document carries no selection state.
    if (w.fDocPath.IsEmpty())
        w.writeValue("secondary_selection", fSecondarySelection);
    w.writeValue("label_col", fLabelCol);
    w.writeValue("quality_flags", fQualityFlags);
    w.writeValue("animated_layer_effects", fAnimatedLayerEffects);
    w.writeKey("origin");
    w.write(fOrigin);
    w.writeValue("parent_bone", fParentBone);
    w.writeValue("visible", fVisible);
    w.writeValue("shown_in_timeline", fShownInTimeline);
    w.writeValue("consolidated_channels", fConsolidatedChannels);
    w.writeValue("render_only", fRenderOnly);
    w.writeValue("edit_only", fEditOnly);
    w.writeValue("ignored_by_layer_picker", fIgnoredByLayerPicker);
    w.writeValue("scale_compensation", fScaleCompensation);
    w.writeValue("scale_normalization", fScaleNormalization);
    w.writeValue("rotate_to_follow", fRotateToFollow);
    w.writeValue("face_camera", fFaceCamera);
    w.writeValue("face_camera_mode", fFaceCameraMode);
    w.writeValue("masking", fMasking);
    w.writeValue("mask_expansion", fMaskExpansion);
    w.writeValue("blend_mode", fBlendMode);
    w.writeValue("camera_immune", fCameraImmune);
    w.writeValue("dof_immune", fDofImmune);
    // The key appears only on a locked layer, and its value is then true.
    if (fLocked)
        w.writeValue("locked", true);

    w.writeValue("layer_ref_uuid", fLayerRef.fLayerUUID.Buffer());
    // The referenced document goes out in two forms, as a file reference and as a plain path. Load
    // tries the reference first and falls back on the path.
    w.writeKey("layer_ref_fileref");
    w.writePath(fLayerRef.fDocPath);
    w.writeValue("layer_ref_path", fLayerRef.fDocPath);
    w.writeValue("layer_ref_same_doc", fLayerRef.fSameDoc);
    w.writeValue("layer_ref_mod_date", static_cast<unsigned int>(fLayerRef.fModDate));

    w.writeValue("flexi_bone_subset", FlexiBoneSubsetText().c_str());
    // Without a bone subset the elbow setting is written as false, whatever the member holds. This
    // agrees with the reader, which looks at the elbow key only when a subset key was found.
    w.writeValue("flexi_bone_elbow", FlexiBoneCount() > 0 && fFlexiBoneElbow);

    WriteMessage(w, "metadata", fMetadata);
    WriteMessage(w, "script_data", fScriptData);
    WriteMessage(w, "application_data", fApplicationData);
    WriteMediaPath(w, "hsv_image_fileref", "hsv_image_path", fHsvImagePath);

    w.writeValue("timing_offset", fTimingOffset);
    w.writeValue("follow_layer_uuid", fFollowLayerUUID.Buffer());
    w.writeValue("follow_curve", fFollowCurve);
    w.writeValue("follow_bending", fFollowBending);
    w.writeValue("distortion_layer_uuid", fDistortionLayerUUID.Buffer());
    w.writeValue("random_num", static_cast<int>(fRandomNum));
    WriteMediaPath(w, "layer_script_fileref", "layer_script_path", fLayerScriptPath);

    SaveChannelGroups(w);
    SavePhysicsOptions(w);
    SaveActions(w);
    w.writeValue("layer_user_comments", fLayerUserComments.Buffer());
    w.writeValue("layer_user_tags", fLayerUserTags.Buffer());
    w.endObject();
}

// Brings the stored UUIDs in line with the layers they point at, so that what is saved names the
// current UUIDs. A null pointer leaves its stored UUID alone: a link that has not been resolved
// keeps the name by which it can still be found.
void ZavoLayer::RefreshReferenceUUIDs()
{
    bool changed = RefreshSameDocumentReference();
    // Assigns only on a real difference, because the flag leads to MarkModified. Marking on each
    // call would make the stored undo record look stale at each save.
    const auto follow = [&changed](PF_String& stored, const ZavoLayer* layer) {
        if (layer && stored != layer->fUUID) {
            stored = layer->fUUID;
            changed = true;
        }
    };
    // The numeric ID depends on the layer's place in the document and is worked out afresh each
    // time. It does not count as a change, since this format stores the UUID and not the ID.
    if (fFollowingLayer && fDoc)
        fFollowLayerID = fDoc->LayerAbsoluteID(fFollowingLayer);
    follow(fFollowLayerUUID, fFollowingLayer);
    follow(fDistortionLayerUUID, fDistortionMeshLayer);
    if (changed)
        MarkModified();
}

// A same-document reference follows its source when that was given a new
// UUID; a source no longer in the document leaves the stored UUID as it was.
// True when the stored UUID changed.
bool ZavoLayer::RefreshSameDocumentReference()
{
    // The source pointer is only compared at first. Its UUID is read after the search below has
    // found it in the document, so a pointer to a layer that has since left is never followed
    // here.
    ZavoLayer* source = fLayerRef.fSourceLayer;
    // Nothing to do for an empty reference, for one into another document, or when either the
    // source layer or the owning document is not known.
    if (fLayerRef.fLayerUUID.IsEmpty() || !fLayerRef.fSameDoc || !source || !fDoc)
        return false;
    // Looks at the top-level layers from last to first. A group answers for its whole content
    // through IsLayerValid, so a nested source is found without a recursion here.
    for (int i = fDoc->CountLayers() - 1; i >= 0; --i) {
        ZavoLayer* top = fDoc->Root()->Layer(i);
        if (top == source || (top->IsGroupType() && static_cast<GroupLayer*>(top)->IsLayerValid(source))) {
            // The comparison must be made before the assignment, which would make the two equal
            // and hide the change from the caller.
            const bool changed = fLayerRef.fLayerUUID != source->fUUID;
            fLayerRef.fLayerUUID = source->fUUID;
            return changed;
        }
    }
    return false;
}

// Joins the bone numbers with a bar between them and none at the ends: bones 2, 5 and 7 give
// 2|5|7, a single bone 4 gives 4, and an empty subset gives an empty string.
std::string ZavoLayer::FlexiBoneSubsetText() const
{
    std::string text;
    for (int i = 0; i < FlexiBoneCount(); ++i) {
        if (i > 0)
            text += '|';
        text += std::to_string(fFlexiBoneSubset[i]);
    }
    return text;
}

// Writes the animated channels in named objects. Load repeats the same lists for reading, so a
// channel added here needs its line there too, or it is saved and then ignored on reading.
void ZavoLayer::SaveChannelGroups(ZavoDocWriter& w)
{
    WriteChannelObject(w, "transforms",
                       {{"translation", &fTranslation}, {"scale", &fScale}, {"rotation_x", &fRotationX},
                        {"rotation_y", &fRotationY}, {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH},
                        {"flip_v", &fFlipV}, {"shear", &fShear}, {"following", &fFollowing},
                        {"physics_nudge", &fPhysicsNudge}});
    WriteChannelObject(w, "layer_effects",
                       {{"visibility", &fVisibility}, {"blur", &fBlur}, {"alpha", &fAlpha},
                        {"ambient_occlusion", &fAmbientOcclusionRadius}, {"threshold", &fThreshold},
                        {"noise", &fNoise}, {"pixelation", &fPixelation}});
    // Spelled out and not passed to WriteChannelObject because this object also holds a plain
    // switch, clip_to_group, which must be written before the object is closed.
    w.writeKey("layer_shadow");
    w.startObject();
    for (const auto& [key, channel] : std::initializer_list<KeyedChannel>{
             {"on", &fLayerShadow}, {"angle", &fShadowAngle}, {"offset", &fShadowOffset}, {"blur", &fShadowBlur},
             {"expansion", &fShadowExpansion}, {"color", &fShadowColor}, {"noise_amp", &fShadowNoiseAmp},
             {"noise_scale", &fShadowNoiseScale}, {"threshold", &fShadowThreshold}})
        WriteChannel(w, key, channel);
    w.writeValue("clip_to_group", fShadowClipToGroup);
    w.endObject();
    WriteChannelObject(w, "layer_shading",
                       {{"on", &fLayerShading}, {"angle", &fShadingAngle}, {"offset", &fShadingOffset},
                        {"blur", &fShadingBlur}, {"contraction", &fShadingContraction}, {"color", &fShadingColor},
                        {"noise_amp", &fShadingNoiseAmp}, {"noise_scale", &fShadingNoiseScale},
                        {"threshold", &fShadingThreshold}});
    WriteChannelObject(w, "perspective_shadow",
                       {{"on", &fPerspectiveShadow}, {"blur", &fPerspectiveBlur}, {"scale", &fPerspectiveScale},
                        {"shear", &fPerspectiveShear}, {"color", &fPerspectiveColor},
                        {"threshold", &fPerspectiveThreshold}});
    WriteChannelObject(w, "motion_blur",
                       {{"on", &fMotionBlur}, {"sub_frames", &fMotionBlurSubframes}, {"frames", &fMotionBlurFrames},
                        {"skip", &fMotionBlurSkip}, {"alpha_start", &fMotionBlurAlphaStart},
                        {"alpha_end", &fMotionBlurAlphaEnd}, {"radius", &fMotionBlurRadius},
                        {"frame_percentage", &fMotionBlurFramePercentage},
                        {"extended_frames", &fMotionBlurExtendedFrames}});
    WriteChannelObject(w, "layer_outline",
                       {{"on", &fLayerOutline}, {"width", &fOutlineWidth}, {"color", &fOutlineColor}});
    WriteChannelObject(w, "layer_color", {{"on", &fLayerColorOn}, {"color", &fLayerColor}});
    WriteChannel(w, "timeline_markers", &fTimelineMarkers);
}

// Physics settings mix plain values with two animated channels, motor speed and force vector, in
// one object. LoadPhysicsOptions reads the same keys back.
void ZavoLayer::SavePhysicsOptions(ZavoDocWriter& w)
{
    ZavoPhysicsOptions& p = fPhysicsOptions;
    w.writeKey("physics");
    w.startObject();
    w.writeValue("enabled", p.fPhysicsEnabled);
    w.writeValue("static", p.fStaticBody);
    w.writeValue("sleeping", p.fSleeping);
    w.writeValue("respawn", p.fRespawnInterval);
    w.writeKey("velocity");
    w.write(p.fInitialVelocity);
    w.writeValue("density", p.fDensity);
    w.writeValue("friction", p.fFriction);
    w.writeValue("restitution", p.fRestitution);
    w.writeValue("pivot", p.fPivotOnOrigin);
    w.writeValue("enable_motor", p.fEnableMotor);
    WriteChannel(w, "motor_speed", &p.fMotorSpeed);
    w.writeValue("motor_torque", p.fMotorTorque);
    w.writeValue("force_field", p.fForceObject);
    WriteChannel(w, "force_field_vector", &p.fForceVector);
    w.endObject();
}

// Pose keys exist for the first entries only; the others write 0.
void ZavoLayer::SaveActions(ZavoDocWriter& w)
{
    // No key for an empty list. Load clears the actions before it reads, so a missing array leaves
    // the layer without actions.
    if (fActions.empty())
        return;
    w.writeKey("actions");
    w.startArray();
    // The array keeps the order of the list. That order matters, because the pose of an action is
    // stored by its position.
    for (int i = 0; i < CountActions(); ++i) {
        w.startObject();
        w.writeValue("name", fActions[i].Buffer());
        w.writeValue("pose", ActionPose(i));
        w.endObject();
    }
    w.endArray();
}

// Chooses the document path from which missing media are searched: the path the reader carries,
// else the path of the owning document, else an empty string when the layer has no document.
PF_String ZavoLayer::MediaSearchDocumentPath(const PF_Path& readerPath) const
{
    if (!readerPath.IsEmpty())
        return readerPath;
    if (fDoc)
        return fDoc->Path();
    return PF_String();
}

// The base class cannot be loaded by itself: false makes Load stop, so a concrete layer type has
// to override this and return true on success.
bool ZavoLayer::LoadSelf(const ZavoDocReader&)
{
    return false;
}

// The base class has no dependencies to update and reports false. Load calls this for groups only.
bool ZavoLayer::UpdateExternalDependencies(bool)
{
    return false;
}

// Reads the object written by SaveObject, either into a fresh layer or over a live one during an
// undo step. Members that a missing key could leave stale, such as links, actions and messages,
// are therefore reset explicitly before or during the reading.
bool ZavoLayer::Load(const ZavoDocReader& r)
{
    PrepGenerics();
    // The action array is appended to further down, so old entries have to go first. Otherwise an
    // undo step would add the stored actions to the live ones.
    ClearActions();
    r.readValue("name", fName, false);
    r.readValue("uuid", fUUID, false);
    // Must run while the old message is still in place, as the next line throws its content away.
    // The script data is treated in the same order near the end.
    CutScriptsLooseFromMessages(fMetadata);
    fMetadata = PF_Message();
    if (r.readValue("metadata", fMetadata, false)) {
        const char* unusedBookmark = nullptr;
        r.readValue("hsv_image_bookmark", unusedBookmark, false);
        r.readValue("layer_script_bookmark", unusedBookmark, false);
    }
    fApplicationData = PF_Message();
    r.readValue("application_data", fApplicationData, false);
    // An override runs with name, UUID, metadata and application data already read and the keys
    // below still unread. If it fails, Load ends here, with those members already replaced and the
    // old actions already gone.
    if (!LoadSelf(r))
        return false;
    const PF_String documentPath = MediaSearchDocumentPath(r.fDocPath);

    r.readValue("secondary_selection", fSecondarySelection, false);
    r.readValue("label_col", fLabelCol, false);
    r.readValue("quality_flags", fQualityFlags, false);
    r.readValue("animated_layer_effects", fAnimatedLayerEffects, false);
    r.readValue("origin", fOrigin, false);
    r.readValue("parent_bone", fParentBone, false);
    r.readValue("visible", fVisible, false);
    r.readValue("shown_in_timeline", fShownInTimeline, false);
    r.readValue("consolidated_channels", fConsolidatedChannels, false);
    r.readValue("render_only", fRenderOnly, false);
    r.readValue("edit_only", fEditOnly, false);
    r.readValue("ignored_by_layer_picker", fIgnoredByLayerPicker, false);
    r.readValue("scale_compensation", fScaleCompensation, false);
    r.readValue("scale_normalization", fScaleNormalization, false);
    r.readValue("rotate_to_follow", fRotateToFollow, false);
    r.readValue("face_camera", fFaceCamera, false);
    r.readValue("face_camera_mode", fFaceCameraMode, false);
    r.readValue("masking", fMasking, false);
    r.readValue("mask_expansion", fMaskExpansion, false);
    r.readValue("blend_mode", fBlendMode, false);
    r.readValue("camera_immune", fCameraImmune, false);
    r.readValue("dof_immune", fDofImmune, false);

    const char* subset = nullptr;
    // The subset and its elbow setting are replaced as a pair. With no subset key both are
    // cleared, so a live layer does not keep a binding that the stored state lacks.
    if (r.readValue("flexi_bone_subset", subset, false)) {
        bool elbow = false;
        r.readValue("flexi_bone_elbow", elbow, false);
        ReplaceFlexiBoneSubset(subset);
        fFlexiBoneElbow = elbow;
    } else {
        ClearFlexiBoneSubset();
        fFlexiBoneElbow = false;
    }

    r.readValue("locked", fLocked, false);
    r.readValue("layer_ref_uuid", fLayerRef.fLayerUUID, false);
    if (!r.readPath("layer_ref_fileref", fLayerRef.fDocPath, false, false))
        r.readValue("layer_ref_path", fLayerRef.fDocPath, false, false);
    r.readValue("layer_ref_same_doc", fLayerRef.fSameDoc, false);
    unsigned int modDate = fLayerRef.fModDate;
    // Read through a local so that the member changes only if the key was there.
    if (r.readValue("layer_ref_mod_date", modDate, false))
        fLayerRef.fModDate = modDate;
    // Comes after both the same-document switch and the modification date, since the stamp is
    // worked out from the two together.
    StartSameDocumentStamp();

    // The search runs only when the file named an image, and it receives the path by name so that
    // it can work on the member itself.
    if (ReadMediaPath(r, "hsv_image_fileref", "hsv_image_path", fHsvImagePath))
        ZavoGlobals::LocateMissingMedia(fHsvImagePath, documentPath.Buffer(), fDoc);

    r.readValue("timing_offset", fTimingOffset, false);
    r.readValue("follow_layer_uuid", fFollowLayerUUID, false);
    r.readValue("follow_curve", fFollowCurve, false);
    r.readValue("follow_bending", fFollowBending, false);
    // Read over a live layer (an undo step), the followed layer is the stored
    // one alone: none when the stored UUID is empty, else the one it links.
    fFollowingLayer = nullptr;
    fFollowingCurve = nullptr;
    // The numeric ID is dropped together with the pointer, because this format does not store it.
    // RefreshReferenceUUIDs sets it again once a followed layer is linked.
    fFollowLayerID = -1;
    r.readValue("distortion_layer_uuid", fDistortionLayerUUID, false);
    // Read over a live layer (an undo step), the warp is the stored one alone;
    // the stored UUID links it again.
    fDistortionMeshLayer = nullptr;
    r.readValue("random_num", fRandomNum, false);

    if (ReadMediaPath(r, "layer_script_fileref", "layer_script_path", fLayerScriptPath)) {
        ZavoGlobals::LocateMissingMedia(fLayerScriptPath, documentPath.Buffer(), fDoc);
        // The path may now name another script, so the loaded state and the remembered function
        // are both dropped; keeping either would leave the layer tied to the former script.
        fLayerScriptLoaded = false;
        ForgetLayerScriptFunction();
    }

    ReadChannelObject(r, "transforms",
                      {{"translation", &fTranslation}, {"scale", &fScale}, {"rotation_x", &fRotationX},
                       {"rotation_y", &fRotationY}, {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH},
                       {"flip_v", &fFlipV}, {"shear", &fShear}, {"following", &fFollowing},
                       {"physics_nudge", &fPhysicsNudge}});
    ReadChannelObject(r, "layer_effects",
                      {{"visibility", &fVisibility}, {"blur", &fBlur}, {"alpha", &fAlpha},
                       {"ambient_occlusion", &fAmbientOcclusionRadius}, {"threshold", &fThreshold},
                       {"noise", &fNoise}, {"pixelation", &fPixelation}});
    // Read by hand for the same reason as it is written by hand: clip_to_group is a plain value
    // inside an object of channels.
    r.readObject("layer_shadow", false, [&] {
        for (const auto& [key, channel] : std::initializer_list<KeyedChannel>{
                 {"on", &fLayerShadow}, {"angle", &fShadowAngle}, {"offset", &fShadowOffset},
                 {"blur", &fShadowBlur}, {"expansion", &fShadowExpansion}, {"color", &fShadowColor},
                 {"noise_amp", &fShadowNoiseAmp}, {"noise_scale", &fShadowNoiseScale},
                 {"threshold", &fShadowThreshold}})
            ReadChannel(r, key, channel);
        r.readValue("clip_to_group", fShadowClipToGroup, false);
    });
    ReadChannelObject(r, "layer_shading",
                      {{"on", &fLayerShading}, {"angle", &fShadingAngle}, {"offset", &fShadingOffset},
                       {"blur", &fShadingBlur}, {"contraction", &fShadingContraction}, {"color", &fShadingColor},
                       {"noise_amp", &fShadingNoiseAmp}, {"noise_scale", &fShadingNoiseScale},
                       {"threshold", &fShadingThreshold}});
    ReadChannelObject(r, "perspective_shadow",
                      {{"on", &fPerspectiveShadow}, {"blur", &fPerspectiveBlur}, {"scale", &fPerspectiveScale},
                       {"shear", &fPerspectiveShear}, {"color", &fPerspectiveColor},
                       {"threshold", &fPerspectiveThreshold}});
    ReadChannelObject(r, "motion_blur",
                      {{"on", &fMotionBlur}, {"sub_frames", &fMotionBlurSubframes}, {"frames", &fMotionBlurFrames},
                       {"skip", &fMotionBlurSkip}, {"alpha_start", &fMotionBlurAlphaStart},
                       {"alpha_end", &fMotionBlurAlphaEnd}, {"radius", &fMotionBlurRadius},
                       {"frame_percentage", &fMotionBlurFramePercentage},
                       {"extended_frames", &fMotionBlurExtendedFrames}});
    ReadChannelObject(r, "layer_outline",
                      {{"on", &fLayerOutline}, {"width", &fOutlineWidth}, {"color", &fOutlineColor}});
    ReadChannelObject(r, "layer_color", {{"on", &fLayerColorOn}, {"color", &fLayerColor}});
    ReadChannel(r, "timeline_markers", &fTimelineMarkers);
    // Has to wait until the timeline markers have been read. The legacy reader makes the same call
    // right after its marker line.
    ApplyMarkerFixUp();

    LoadPhysicsOptions(r);
    // An empty or repeated name (a damaged file) names no action of its own:
    // it is passed over, as the channels find only the first of a name.
    std::unordered_set<std::string> names;
    // Names already in the list count as taken, so the duplicate check below covers them as well
    // as the names in the array.
    for (const PF_String& known : fActions)
        names.insert(known.Buffer());
    r.readArray("actions", false, [&](unsigned int) {
        r.readObject(false, [&] {
            PF_String name;
            r.readValue("name", name, false);
            int pose = 0;
            r.readValue("pose", pose, false);
            // The insert both tests and records the name. For the names walk, run, walk the third
            // entry is skipped, and the first walk keeps its place and its pose.
            if (name.IsEmpty() || !names.insert(name.Buffer()).second)
                return;
            fActions.push_back(name);
            // The count already includes the new action, hence the index one lower. Actions beyond
            // the size of the pose table are kept by name, but their pose number is dropped.
            if (CountActions() <= kMaxActionPoses)
                fActionPoses[CountActions() - 1] = pose;
        });
    });
    CutScriptsLooseFromMessages(fScriptData);
    fScriptData = PF_Message();
    r.readValue("script_data", fScriptData, false);
    r.readValue("layer_user_comments", fLayerUserComments, false);
    r.readValue("layer_user_tags", fLayerUserTags, false);
    MarkModified();

    // A group loaded inside another is brought up to date with the outermost one,
    // whose update walks its whole tree: updating at every level as well would
    // cost the square of the depth.
    const bool insideLoadingGroup = fParent && fParent->fLoading;
    // With group B inside group A and both loading, B skips this block and A updates the two of
    // them.
    if (IsGroupType() && !insideLoadingGroup) {
        // The update may mark the document as changed. A document that was clean just before it is
        // set back to clean, while one that was already dirty stays so.
        const bool wasModified = fDoc && fDoc->fDirty;
        UpdateExternalDependencies(!r.fUndoState);
        if (fDoc && !wasModified)
            fDoc->fDirty = false;
    }
    return true;
}

// Counterpart of SavePhysicsOptions. Without a physics object nothing is touched, and inside it
// each key is again optional.
void ZavoLayer::LoadPhysicsOptions(const ZavoDocReader& r)
{
    ZavoPhysicsOptions& p = fPhysicsOptions;
    r.readObject("physics", false, [&] {
        r.readValue("enabled", p.fPhysicsEnabled, false);
        r.readValue("static", p.fStaticBody, false);
        r.readValue("sleeping", p.fSleeping, false);
        r.readValue("respawn", p.fRespawnInterval, false);
        r.readValue("velocity", p.fInitialVelocity, false);
        r.readValue("density", p.fDensity, false);
        r.readValue("friction", p.fFriction, false);
        r.readValue("restitution", p.fRestitution, false);
        r.readValue("pivot", p.fPivotOnOrigin, false);
        r.readValue("enable_motor", p.fEnableMotor, false);
        ReadChannel(r, "motor_speed", &p.fMotorSpeed);
        r.readValue("motor_torque", p.fMotorTorque, false);
        r.readValue("force_field", p.fForceObject, false);
        ReadChannel(r, "force_field_vector", &p.fForceVector);
    });
}

// A same-document reference read from a file counts as current: its stored
// stamp was made by another run and means nothing to this one's counter. The
// first update check adopts the counter of that moment.
void ZavoLayer::StartSameDocumentStamp()
{
    // Both conditions are needed: a reference into another document, or one without a modification
    // date, gets stamp 0. A same-document reference with a date of 1000, say, gets the special
    // value that stands for current at load.
    fLayerRef.fModStamp = fLayerRef.fSameDoc && fLayerRef.fModDate != 0 ? ZavoLayerRef::kStampCurrentAtLoad : 0;
}
