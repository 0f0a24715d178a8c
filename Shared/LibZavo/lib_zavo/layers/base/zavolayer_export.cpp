// The members every layer shares in the HTML5 export. The HTML5 document is one
// script string literal spread over lines, so every member ends in ",\\\n".
#include "zavolayer.h"

#include "pf_iostream.h"
#include "pf_numbertext.h"

#include <cmath>
#include <string>

namespace {

constexpr char kSeparator[] = ",\\\n";
// The timing offset that tells the player to hold the layer until it is started.
constexpr int kDelayedAnimationOffset = -5000000;

// The stored mode is used as an index, so the order of both tables must match the numeric values
// of the modes.
constexpr const char* kMaskingModeNames[] = {
    "MASKED", "NOTMASKED", "ADD_MASK", "SUB_MASK", "ADD_MASK_INVIS", "SUB_MASK_INVIS", "CLEAR_ADD_MASK",
    "CLEAR_ADD_MASK_INVIS"};
constexpr const char* kBlendingModeNames[] = {
    "NORMAL", "MULTIPLY", "SCREEN", "OVERLAY", "ADD", "DIFFERENCE", "HUE", "SATURATION", "COLOR", "LUMINOSITY"};

template <size_t N>
const char* ModeName(const char* const (&names)[N], int value)
{
    // A value outside the table gives null, on which ExportGenerics leaves the member out rather
    // than writing a wrong name.
    return value >= 0 && static_cast<size_t>(value) < N ? names[value] : nullptr;
}

// Does nothing on a read-only stream, and the result of the write is dropped, so a failed write is
// not reported from here.
void Text(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly)
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

// The name is written as it stands, without escaping, so it has to be a plain identifier. Free
// text such as a layer name goes through Quoted.
void Head(PF_IoStream* stream, const char* name)
{
    Text(stream, std::string("\"") + name + "\":");
}

// More than one key, counting the keys of an action that is playing on the channel.
bool IsAnimated(const AnimChannel& channel)
{
    return channel.CountKeys() > 1;
}

// The member when the channel is animated or `offRest` says its frame-0 value
// differs from the rest value.
void ChannelMember(PF_IoStream* stream, const char* name, AnimChannel& channel, bool offRest, PF_Message& options)
{
    // A channel with a single key at its rest value is left out altogether, which keeps the export
    // small. A missing member therefore stands for the rest value.
    if (!IsAnimated(channel) && !offRest)
        return;
    Head(stream, name);
    channel.ExportHTML5(stream, options);
    Text(stream, kSeparator);
}

void Quoted(PF_IoStream* stream, const char* name, const char* text)
{
    Head(stream, name);
    stream->WriteJSQuoteString(text);
    Text(stream, kSeparator);
}

void Flag(PF_IoStream* stream, const char* name, bool value)
{
    Head(stream, name);
    Text(stream, value ? "true" : "false");
    Text(stream, kSeparator);
}

void Integer(PF_IoStream* stream, const char* name, int value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 is enough.
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    Head(stream, name);
    Text(stream, text);
    Text(stream, kSeparator);
}

}  // namespace

void ZavoLayer::ExportGenerics(PF_IoStream* stream, ZavoExportType, PF_Message& options)
{
    // Rest values are 0 for translation, rotation, shear and blur, 1 for scale and alpha,
    // unflipped and visible. Differences up to this tolerance count as rest, so rounding residue
    // does not produce members.
    constexpr float kTiny = 1e-6f;
    ChannelMember(stream, "translation", fTranslation, fTranslation.GetValue(0).Mag() > kTiny, options);
    ChannelMember(stream, "scale", fScale, (fScale.GetValue(0) - PF_Vector3(1.0f, 1.0f, 1.0f)).Mag() > kTiny, options);
    ChannelMember(stream, "rotationX", fRotationX, std::fabs(fRotationX.GetValue(0)) > kTiny, options);
    ChannelMember(stream, "rotationY", fRotationY, std::fabs(fRotationY.GetValue(0)) > kTiny, options);
    ChannelMember(stream, "rotationZ", fRotationZ, std::fabs(fRotationZ.GetValue(0)) > kTiny, options);
    ChannelMember(stream, "flipH", fFlipH, fFlipH.GetValue(0), options);
    ChannelMember(stream, "flipV", fFlipV, fFlipV.GetValue(0), options);
    ChannelMember(stream, "shear", fShear, fShear.GetValue(0).Mag() > kTiny, options);
    ChannelMember(stream, "visibility", fVisibility, !fVisibility.GetValue(0), options);
    ChannelMember(stream, "blur", fBlur, std::fabs(fBlur.GetValue(0)) > kTiny, options);
    // Compared with 1 rather than 0, because a layer at rest is opaque: an alpha of 0.5 is
    // written, and 1 is not unless the channel is animated.
    ChannelMember(stream, "alpha", fAlpha, std::fabs(fAlpha.GetValue(0)) < 1.0f - kTiny, options);

    Quoted(stream, "name", Name());
    // The origin is put together by hand as a nested object, so its closing brace must come before
    // the separator.
    Head(stream, "origin");
    Text(stream, "{\"x\":");
    stream->WriteFloat(fOrigin.x);
    Text(stream, ",\"y\":");
    stream->WriteFloat(fOrigin.y);
    Text(stream, std::string("}") + kSeparator);
    Integer(stream, "parentBone", fParentBone);
    // This is the layer's own switch, written every time, apart from the animated visibility
    // channel above.
    Flag(stream, "visible", fVisible);
    Flag(stream, "scaleCompensation", fScaleCompensation);
    Flag(stream, "rotateToFollow", fRotateToFollow);
    Flag(stream, "faceCamera", fFaceCamera);
    if (const char* masking = ModeName(kMaskingModeNames, fMasking))
        Quoted(stream, "maskingMode", masking);
    if (const char* blending = ModeName(kBlendingModeNames, fBlendMode))
        Quoted(stream, "blendingMode", blending);
    Flag(stream, "isImmuneToCamera", fCameraImmune);
    // The delay applies only if the entry is found and is true; otherwise the layer's real timing
    // offset is written.
    bool delayed = false;
    Integer(stream, "timingOffset",
            fMetadata.Get("html_delayed_animation", &delayed) && delayed ? kDelayedAnimationOffset : fTimingOffset);

    // Both click members depend on an action being set: with none, neither is written. The new
    // window flag is false unless its entry is found and true.
    const PF_String clickAction = fMetadata.GetString("html_export_click_action");
    if (!clickAction.IsEmpty()) {
        Quoted(stream, "htmlClickAction", clickAction.Buffer());
        bool newWindow = false;
        Flag(stream, "htmlClickActionNewWindow",
             fMetadata.Get("html_export_action_in_new_window", &newWindow) && newWindow);
    }
}
