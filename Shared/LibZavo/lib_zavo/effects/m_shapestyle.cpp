/*
 * Creates shape effects by id and gives them neutral default behaviour, so that an effect
 * overrides just what it supports. Some defaults lead on to virtual methods: Process2 prepares its
 * images and calls Process, Edit looks up a dialog by StyleID, and IsMissingMedia passes a file
 * test to HasMissingMedia. The other defaults report success, zero, false or null, or do nothing.
 */
#include "m_shapestyle.h"

#include "pf_image.h"
#include "pf_path.h"
#include "shapestyleeditors.h"
#include "ss_angledpen.h"
#include "ss_crayon.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_shadow.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_spots.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "ss_vertexgradient.h"
#include "zavodoc.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "grouplayer.h"

// A kind added to the enum needs a case here as well; without one Create answers null for it, as
// it does for kShapeStyleCount. Callers must check for null.
M_ShapeStyle* M_ShapeStyle::Create(int id)
{
    switch (id) {
    case kShapeStyleShaded: return new SS_Shaded();
    case kShapeStyleSplotchy: return new SS_Splotchy();
    case kShapeStyleSoft: return new SS_Soft();
    case kShapeStyleSpots: return new SS_Spots();
    case kShapeStyleHalo: return new SS_Halo();
    case kShapeStyleGradient: return new SS_Gradient();
    case kShapeStyleTexture: return new SS_Texture();
    case kShapeStyleSketchy: return new SS_Sketchy();
    case kShapeStyleAngledPen: return new SS_AngledPen();
    case kShapeStyleGradient2: return new SS_Gradient2();
    case kShapeStyleTexture2: return new SS_Texture2();
    case kShapeStyleShadow: return new SS_Shadow();
    case kShapeStyleCrayon: return new SS_Crayon();
    case kShapeStyleVertexGradient: return new SS_VertexGradient();
    default: return nullptr;
    }
}

bool M_ShapeStyle::Load(PF_IoStream*, const char*, const char*, ZavoDoc*)
{
    // Success without touching the stream: an effect that keeps text data must override both Load
    // and Save, or the values would be left for the next read.
    return true;
}

bool M_ShapeStyle::Save(PF_IoStream*, const char*, ZavoDoc*)
{
    return true;
}

bool M_ShapeStyle::Load(const ZavoDocReader&, const char*, const char*, ZavoDoc*)
{
    return true;
}

// The style has already written the member's name: the value must follow.
void M_ShapeStyle::Save(ZavoDocWriter& writer, const char*)
{
    writer.startObject();
    writer.endObject();
}

void M_ShapeStyle::SetCurFrame(int, handleMuted) {}

void M_ShapeStyle::Process(const PF_image*, PF_Rect, const PF_image*, ZavoDoc*, float) {}

void M_ShapeStyle::Process2(XGraphics*, const PF_image* shapeImage, PF_Rect area, PF_BBox, const PF_image* scratch,
                            ZavoDoc* doc, MeshLayer*, float scale, M_Shape*, bool, PF_BaseImage*)
{
    // The shape image starts at the area's corner, so an area from (10, 20) to (109, 69) becomes
    // (0, 0) to (99, 49), with inclusive edges.
    const PF_Rect atOrigin(0, 0, area.right - area.left, area.bottom - area.top);
    // There is no size to cut to, or nothing to cut, so Process gets the pointers as they are and
    // an override must cope with a null image.
    if (!scratch || !shapeImage) {
        Process(shapeImage, atOrigin, scratch, doc, scale);
        return;
    }
    // The size changes in a local PF_image, so the caller's scratch keeps its own. fRowBytes
    // stays, because the rows still lie at the scratch image's stride; scratch must be at least as
    // large as the shape image.
    PF_image cut = *scratch;
    cut.fWidth = shapeImage->fWidth;
    cut.fHeight = shapeImage->fHeight;
    Process(shapeImage, atOrigin, &cut, doc, scale);
}

void M_ShapeStyle::Edit(rgb_color shapeColor, rgb_color backColor, float lineWidth, PF_Wnd* owner, ZavoDoc* doc)
{
    if (ShapeStyleEditors::Editor editor = ShapeStyleEditors::Find(StyleID()))
        editor(this, shapeColor, backColor, lineWidth, owner, doc);
}

int M_ShapeStyle::Duration()
{
    return 0;
}

float M_ShapeStyle::Padding()
{
    return 0.0f;
}

bool M_ShapeStyle::IsPositionDependent() const
{
    return false;
}

bool M_ShapeStyle::CanDisplayOnCanvas() const
{
    return false;
}

// Goes with GetChannel and Duration: an effect with channels overrides all three, so that the
// count, the channels and the last key agree.
int M_ShapeStyle::CountChannels()
{
    return 0;
}

AnimChannel* M_ShapeStyle::GetChannel(int)
{
    return nullptr;
}

void M_ShapeStyle::GetAllMediaUsed(PF_StringList*) {}

bool M_ShapeStyle::GatherMediaFiles(ZavoDoc*, const char*, const std::vector<PF_Path>&, bool)
{
    // True because no copy failed: there was nothing to copy.
    return true;
}

void M_ShapeStyle::GatherMediaFileDescriptors(ZavoDoc*, std::vector<PF_Message>*) {}

void M_ShapeStyle::MediaModifiedAtPath(PF_Path&) {}

bool M_ShapeStyle::IsMissingMedia()
{
    // An effect with no file chosen has an empty path and does not count as missing.
    return HasMissingMedia([](const PF_Path& path) { return !path.IsEmpty() && !path.FileExists(); });
}

bool M_ShapeStyle::HasMissingMedia(const MissingFileTest&)
{
    return false;
}

bool M_ShapeStyle::ReferencesMediaOutsideDir(const char*)
{
    return false;
}

void M_ShapeStyle::DecodeMedia() {}

const char* M_ShapeStyle::Path(PF_SecureAccess**)
{
    // Leaves `access` unset, so the caller must initialise its pointer before the call.
    return nullptr;
}

void M_ShapeStyle::SetPath(const char*) {}

bool M_ShapeStyle::IsFadedInEditingView(const ZavoDoc* doc, const ZavoLayer* layer)
{
    constexpr int kFadeUnselectedLayers = 0x1000;
    // A missing document or layer counts as not faded.
    if (!(ZavoGlobals::DrawingQuality() & kFadeUnselectedLayers) || !doc || !layer)
        return false;
    // Walks up from the layer itself. Selecting a group thus keeps the layers inside it at full
    // strength, while selecting one of those layers still lets the group and its other layers
    // fade.
    for (const ZavoLayer* l = layer; l; l = l->Parent())
        if (l == doc->SelLayer() || l->fSecondarySelection)
            return false;
    return true;
}
