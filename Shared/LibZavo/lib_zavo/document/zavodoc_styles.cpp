// The document's styles and layer comps: finding styles by UUID or name,
// carrying shapes' style references along when styles are renamed or removed,
// re-binding the references to the style objects, and keeping and applying
// the layer comps.
#include "zavodoc.h"

#include "grouplayer.h"
#include "layercomp.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "textlayer.h"
#include "zavoglobals.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cstring>
#include <set>

M_Style* gSelectedStyle = nullptr;

namespace {

void PostStyleNotification(ZavoDoc* doc, int code, const char* oldName = nullptr, const char* newName = nullptr)
{
    // Other threads change copies no window shows; a post from there would wait
    // for the main thread, which may be waiting for them (a render being stopped).
    if (!PF_MainThreadHandoff::IsMainThread())
        return;
    PF_Message message(code);
    message.SetPtr("ZavoDoc", doc);
    if (oldName || newName) {
        message.Set("OldName", oldName);
        message.Set("NewName", newName);
    }
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}

// The shapes that carry style references: a vector layer's, or the glyph
// shapes of a text layer's inner vector layer.
M_Mesh* VectorMesh(ZavoLayer* layer)
{
    if (layer->LayerType() == LT_TEXT)
        return static_cast<TextLayer*>(layer)->InnerLayer()->Mesh();
    return layer->LayerType() == LT_VECTOR ? &static_cast<MeshLayer*>(layer)->fMesh : nullptr;
}

TextLayer* AsTextLayer(ZavoLayer* layer)
{
    return layer->LayerType() == LT_TEXT ? static_cast<TextLayer*>(layer) : nullptr;
}

// Rewrites the text's own style keys; the glyph shapes are rebuilt from them.
template <typename Edit>
void EditTextStyleKeys(TextLayer* text, Edit edit)
{
    InsertTextParams params = text->TextParams();
    const bool first = edit(params.InheritedStyle1), second = edit(params.InheritedStyle2);
    if (first || second)
        text->SetTextParams(&params);
}

template <typename Visit>
void ForEachChild(ZavoLayer* layer, Visit visit)
{
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        visit(group->Layer(i));
}

template <typename Visit>
void ForEachShape(M_Mesh* mesh, Visit visit)
{
    for (int i = 0; i < mesh->CountShapes(); ++i)
        visit(mesh->Shape(i));
}

// The line width an outlined shape draws with: its own style's, unless that
// defines none, then the first and then the second inherited style's.
float EffectiveLineWidth(const M_Shape* shape)
{
    float width = shape->fMyStyle.fLineWidth;
    if (shape->fMyStyle.fDefineLineWidth)
        return width;
    if (shape->fInheritedStyle && shape->fInheritedStyle->fDefineLineWidth)
        width = shape->fInheritedStyle->fLineWidth;
    if (shape->fInheritedStyle2 && shape->fInheritedStyle2->fDefineLineWidth)
        width = shape->fInheritedStyle2->fLineWidth;
    return width;
}

// Turns point widths of the old absolute form into widths relative to the line
// width: each point once, with the width of the first outlined shape in mesh
// order that reaches it, else with the default line width.
void ConvertOldWidths(M_Mesh* mesh)
{
    std::set<M_Point*> converted;
    auto convert = [&](M_Point* point, float width) {
        if (point && converted.insert(point).second)
            point->fWidth.ConvertOldWidthToNew(width);
    };
    ForEachShape(mesh, [&](M_Shape* shape) {
        if (!shape->fHasOutline)
            return;
        const float width = EffectiveLineWidth(shape);
        for (int e = 0; e < shape->CountEdges(); ++e) {
            int c = 0, segment = 0;
            shape->GetEdge(e, c, segment);
            M_Curve* curve = mesh->Curve(c);
            const int n = curve ? curve->CountPoints() : 0;
            if (n == 0)
                continue;
            const auto wrapped = [n](int i) { return ((i % n) + n) % n; };
            convert(curve->Point(wrapped(segment)), width);
            convert(curve->Point(wrapped(segment + 1)), width);
        }
    });
    for (int i = 0; i < mesh->CountPoints(); ++i)
        convert(mesh->Point(i), ZavoGlobals::LineWidth);
}

// An empty key names no style: a style that had no name was referred to by
// none, and what has no style keeps none.
bool NamesRenamed(const PF_String& key, const char* oldKey)
{
    return oldKey && *oldKey && std::strcmp(key.Buffer(), oldKey) == 0;
}

void ReplaceKey(PF_String& key, const char* oldKey, const char* newKey)
{
    if (NamesRenamed(key, oldKey))
        key = newKey ? newKey : "";
}

bool ContainsSorted(const std::vector<PF_String>& sorted, const char* uuid)
{
    return std::binary_search(sorted.begin(), sorted.end(), PF_String(uuid),
                              [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; });
}

}  // namespace

M_Style* ZavoDoc::Style(const char* key) const
{
    const char* k = key ? key : "";
    for (const auto& style : fStyles)
        if (std::strcmp(style->fUUID.Buffer(), k) == 0)
            return style.get();
    for (const auto& style : fStyles)
        if (std::strcmp(style->fName.Buffer(), k) == 0)
            return style.get();
    return nullptr;
}

void ZavoDoc::RelinkShapeStyles(M_Shape* shape, bool rewriteKeys) const
{
    auto relink = [&](PF_String& key, M_Style*& style) {
        style = key.IsEmpty() ? nullptr : Style(key.Buffer());
        if (style && rewriteKeys)
            key = style->fUUID;
    };
    relink(shape->fInheritedStyleName, shape->fInheritedStyle);
    relink(shape->fInheritedStyleName2, shape->fInheritedStyle2);
}

// A copy's shapes come with the source's style pointers: a render thread
// drawing the copy would read styles the main thread edits.
void ZavoDoc::TakeOverStyleLinks(const std::unordered_map<const M_Style*, M_Style*>& copies, ZavoLayer* layer)
{
    if (layer->IsGroupType()) {
        ForEachChild(layer, [&](ZavoLayer* child) { TakeOverStyleLinks(copies, child); });
        return;
    }
    M_Mesh* mesh = VectorMesh(layer);
    if (!mesh)
        return;
    const auto own = [&](M_Style*& style) {
        if (const auto copy = copies.find(style); copy != copies.end())
            style = copy->second;
    };
    ForEachShape(mesh, [&](M_Shape* shape) {
        own(shape->fInheritedStyle);
        own(shape->fInheritedStyle2);
    });
}

void ZavoDoc::RelinkStyles(ZavoLayer* layer, bool convertOldWidths, bool restoreSelection)
{
    if (!layer) {
        if (restoreSelection && !fSelStyleUUID.IsEmpty()) {
            gSelectedStyle = Style(fSelStyleUUID.Buffer());
            if (gSelectedStyle)
                PostStyleNotification(this, ZavoMessageId::kStyleReselected);
        }
        for (int i = 0; i < CountLayers(); ++i)
            RelinkStyles(Layer(i), convertOldWidths, restoreSelection);
        if (restoreSelection)
            for (M_Shape* shape : {ZavoGlobals::NewShapeProperties, ZavoGlobals::NewShapePropertiesWhenNULL})
                if (shape)
                    RelinkShapeStyles(shape, false);
        return;
    }
    if (layer->IsGroupType()) {
        ForEachChild(layer, [&](ZavoLayer* child) { RelinkStyles(child, convertOldWidths, restoreSelection); });
        return;
    }
    M_Mesh* mesh = VectorMesh(layer);
    if (!mesh)
        return;
    ForEachShape(mesh, [&](M_Shape* shape) { RelinkShapeStyles(shape, true); });
    if (convertOldWidths)
        ConvertOldWidths(mesh);
}

void ZavoDoc::RelinkScriptStyles(ZavoLayer* layer)
{
    if (!layer || layer == fRoot.get() || IsInTree(layer))
        RelinkStyles(layer, false, true);
}

bool ZavoDoc::RemoveStyle(M_Style* style, ZavoLayer* layer)
{
    bool givenAway = false;
    if (!layer) {
        for (int i = 0; i < CountLayers(); ++i)
            RemoveStyle(style, Layer(i));
        const auto owned = std::find_if(fStyles.begin(), fStyles.end(), [&](const auto& s) { return s.get() == style; });
        if (owned != fStyles.end()) {
            (*owned)->fHolder = nullptr;
            owned->release();  // the caller owns the style from now on
            fStyles.erase(owned);
            givenAway = true;
            // The caller may delete it: the panels and channels must not reach it.
            if (gSelectedStyle == style)
                gSelectedStyle = nullptr;
        }
        RelinkStyles(nullptr, false, true);
    } else if (layer->IsGroupType()) {
        ForEachChild(layer, [&](ZavoLayer* child) { RemoveStyle(style, child); });
    } else if (M_Mesh* mesh = VectorMesh(layer)) {
        if (TextLayer* text = AsTextLayer(layer))
            EditTextStyleKeys(text, [&](PF_String& key) {
                const bool named = style && key == style->fUUID;
                if (named)
                    key = "";
                return named;
            });
        ForEachShape(mesh, [&](M_Shape* shape) { shape->ForgetInheritedStyle(style); });
    }
    PostStyleNotification(this, ZavoMessageId::kStylesChanged);
    return givenAway;
}

// Only a script's styles wait to be taken back: the program's own callers
// delete theirs, and a freed address must never pass for a detached style.
void ZavoDoc::RemoveScriptStyle(M_Style* style, ZavoLayer* layer)
{
    if (RemoveStyle(style, layer))
        fDetachedStyles.insert(style);
}

void ZavoDoc::RenameStyle(const char* oldKey, const char* newKey, ZavoLayer* layer)
{
    if (!layer) {
        for (int i = 0; i < CountLayers(); ++i)
            RenameStyle(oldKey, newKey, Layer(i));
        RelinkStyles(nullptr, false, true);
    } else if (layer->IsGroupType()) {
        ForEachChild(layer, [&](ZavoLayer* child) { RenameStyle(oldKey, newKey, child); });
    } else if (M_Mesh* mesh = VectorMesh(layer)) {
        ForEachShape(mesh, [&](M_Shape* shape) {
            ReplaceKey(shape->fInheritedStyleName, oldKey, newKey);
            ReplaceKey(shape->fInheritedStyleName2, oldKey, newKey);
        });
        // A style without a new key leaves the text's own keys as they are.
        if (TextLayer* text = AsTextLayer(layer); text && newKey)
            EditTextStyleKeys(text, [&](PF_String& key) {
                const bool named = NamesRenamed(key, oldKey);
                if (named)
                    key = newKey;
                return named;
            });
    }
    PostStyleNotification(this, ZavoMessageId::kStylesChanged, oldKey, newKey);
}

namespace {

bool LayerHoldsMesh(ZavoLayer* layer, const M_Mesh* mesh)
{
    if (!layer->IsGroupType())
        return VectorMesh(layer) == mesh;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        if (LayerHoldsMesh(group->Layer(i), mesh))
            return true;
    return false;
}

}  // namespace

bool ZavoDoc::HoldsMesh(const M_Mesh* mesh) const
{
    for (int i = 0; mesh && i < CountLayers(); ++i)
        if (LayerHoldsMesh(Layer(i), mesh))
            return true;
    return false;
}

void ZavoDoc::AdoptStyleLinks(M_Shape* shape) const
{
    auto adopt = [this](PF_String& key, M_Style*& style) {
        if (!style || style->Holder() == this)
            return;
        M_Style* own = Style(style->fUUID.Buffer());
        if (!own)
            own = Style(style->fName.Buffer());
        style = own;
        key = own ? own->fUUID : PF_String();
    };
    adopt(shape->fInheritedStyleName, shape->fInheritedStyle);
    adopt(shape->fInheritedStyleName2, shape->fInheritedStyle2);
}

bool ZavoDoc::IsStyleUsed(M_Style* style, ZavoLayer* layer)
{
    if (!layer) {
        for (int i = 0; i < CountLayers(); ++i)
            if (IsStyleUsed(style, Layer(i)))
                return true;
        return false;
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            if (IsStyleUsed(style, group->Layer(i)))
                return true;
        return false;
    }
    // A text layer uses the styles its own keys name; its glyph shapes follow them.
    if (TextLayer* text = AsTextLayer(layer)) {
        const InsertTextParams& params = text->TextParams();
        for (const PF_String* key : {&params.InheritedStyle1, &params.InheritedStyle2})
            if (style ? *key == style->fUUID : !key->IsEmpty())
                return true;
        return false;
    }
    M_Mesh* mesh = VectorMesh(layer);
    for (int i = 0; mesh && i < mesh->CountShapes(); ++i) {
        const M_Shape* shape = mesh->Shape(i);
        const bool uses = style ? (shape->fInheritedStyle == style || shape->fInheritedStyle2 == style)
                                : (shape->fInheritedStyle || shape->fInheritedStyle2);
        if (uses)
            return true;
    }
    return false;
}

void ZavoDoc::AddStyle(M_Style* style)
{
    style->fHolder = this;
    fStyles.emplace_back(style);
    PostStyleNotification(this, ZavoMessageId::kStylesChanged);
}

bool ZavoDoc::AdoptDetachedStyle(M_Style* style)
{
    // A script may hold many styles it took out: each one asked for is found at once.
    if (!style || fDetachedStyles.erase(style) == 0)
        return false;
    AddStyle(style);
    return true;
}

// Comps stay in name order: a new one goes to its sorted place, after any of the same name.
void ZavoDoc::AddLayerComp(LayerComp* comp)
{
    const auto place = std::upper_bound(fLayerComps.begin(), fLayerComps.end(), comp,
                                        [](LayerComp* added, const std::unique_ptr<LayerComp>& listed) {
                                            const LayerComp* inList = listed.get();
                                            return CompareLayerCompNames(&added, &inList) < 0;
                                        });
    fLayerComps.emplace(place, comp);
}

int ZavoDoc::CompareLayerCompNames(const void* a, const void* b)
{
    return std::strcmp((*static_cast<LayerComp* const*>(a))->fName.Buffer(),
                       (*static_cast<LayerComp* const*>(b))->fName.Buffer());
}

void ZavoDoc::GetLayerIDsLayer(ZavoLayer* layer, std::vector<PF_String>* ids)
{
    if (layer->IsGroupType())
        ForEachChild(layer, [&](ZavoLayer* child) { GetLayerIDsLayer(child, ids); });
    ids->emplace_back(layer->UUID());
}

void ZavoDoc::CleanLayerComps()
{
    if (fLayerComps.empty())
        return;
    std::vector<PF_String> existing;
    for (int i = 0; i < CountLayers(); ++i)
        GetLayerIDsLayer(Layer(i), &existing);
    std::sort(existing.begin(), existing.end(),
              [](const PF_String& a, const PF_String& b) { return std::strcmp(a.Buffer(), b.Buffer()) < 0; });
    for (auto& comp : fLayerComps)
        std::erase_if(comp->fLayerUUIDs, [&](const PF_String& uuid) { return !ContainsSorted(existing, uuid.Buffer()); });
}

void ZavoDoc::ApplyLayerComp(LayerComp* comp, int mode, ZavoLayer* layer)
{
    if (!comp || !layer)
        return;
    if (layer->IsGroupType())
        ForEachChild(layer, [&](ZavoLayer* child) { ApplyLayerComp(comp, mode, child); });
    // The comp's ids are sorted: a comp read with many stale ids costs each layer a bisection.
    const bool member = comp->ContainsLayer(*layer);
    const bool wasVisible = layer->fVisible;
    switch (mode) {
    case 0: if (member) layer->fVisible = true; break;
    case 1: if (member && !layer->IsGroupType()) layer->fVisible = false; break;
    case 2: layer->fVisible = member; break;
    case 3: if (member) layer->fShownInTimeline = true; break;
    case 4: if (member) layer->fShownInTimeline = false; break;
    case 5: layer->fShownInTimeline = member; break;
    default: break;
    }
    // What the document renders changed; the timeline listing is only the user's view of it.
    if (layer->fVisible != wasVisible && layer->Doc())
        layer->Doc()->SetDirty();
}

void ZavoDoc::ApplyLayerComp(LayerComp* comp, int mode)
{
    for (int i = 0; i < CountLayers(); ++i)
        ApplyLayerComp(comp, mode, Layer(i));
}
