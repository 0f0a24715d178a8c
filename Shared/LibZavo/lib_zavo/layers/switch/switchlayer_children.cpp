// The child a switch layer shows, keying, and evaluation with the blending
// of vector children between two keys.
#include "switchlayer.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "workersettings.h"
#include "zavodoc.h"

#include <cstring>

namespace {

bool NameIs(const ZavoLayer* layer, const char* name)
{
    return std::strcmp(layer->Name(), name) == 0;
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// The index of the last key at or before `frame` (0 before the first key).
int KeyIndexAt(const AnimChannel* keys, int frame)
{
    return keys->fNumKeys > 0 ? keys->FindKey(frame) : -1;
}

template <typename T>
T Lerp(T a, T b, float t)
{
    return a + (b - a) * t;
}

void BlendValue(AnimVal* a, const AnimVal* b, float t)
{
    if (a && b)
        a->value = Lerp(a->value, b->value, t);
}

// Blends the point's curve values at the point towards those of `other`.
void BlendCurvesAt(const M_Point& pa, const M_Point& pb, float t)
{
    const int n = pa.CountCurves();
    if (n <= 0 || n != pb.CountCurves())
        return;
    for (int u = 0; u < n; ++u) {
        int sa = 0, sb = 0;
        M_Curve* ca = pa.Curve(u, &sa);
        M_Curve* cb = pb.Curve(u, &sb);
        if (!ca || !cb)
            continue;
        BlendValue(ca->Curvature(sa), cb->Curvature(sb), t);
        for (int w = 0; w < 2; ++w) {
            BlendValue(ca->fWeights[2 * static_cast<size_t>(sa) + w].get(),
                       cb->fWeights[2 * static_cast<size_t>(sb) + w].get(), t);
            BlendValue(ca->fOffsets[2 * static_cast<size_t>(sa) + w].get(),
                       cb->fOffsets[2 * static_cast<size_t>(sb) + w].get(), t);
        }
    }
}

void BlendMesh(M_Mesh* a, M_Mesh* b, float t)
{
    if (!a || !b || a == b || a->CountPoints() == 0 || a->CountPoints() != b->CountPoints())
        return;
    for (int j = 0; j < a->CountPoints(); ++j) {
        M_Point* pa = a->Point(j);
        const M_Point* pb = b->Point(j);
        pa->fPos.x = Lerp(pa->fPos.x, pb->fPos.x, t);
        pa->fPos.y = Lerp(pa->fPos.y, pb->fPos.y, t);
        BlendCurvesAt(*pa, *pb, t);
    }
}

}  // namespace

ZavoLayer* SwitchLayer::ChildNamedOrLast(const char* name) const
{
    name = OrEmpty(name);
    for (int i = 0; i < CountLayers(); ++i)
        if (NameIs(Layer(i), name))
            return Layer(i);
    return CountLayers() > 0 ? Layer(CountLayers() - 1) : nullptr;
}

ZavoLayer* SwitchLayer::ActiveChild(int frame)
{
    const int count = CountLayers();
    if (count == 0)
        return nullptr;
    const int hint = fActiveChildIndex;
    const bool cached = hint >= 0 && hint < count;
    if (cached && Doc() && Doc()->fPlaying)
        return Layer(hint);
    const int f = SwitchFrame(frame);
    const char* wanted = OrEmpty(f == CurFrame() ? fSwitchValues.value.Buffer() : fSwitchValues.GetValue(f));
    if (cached && NameIs(Layer(hint), wanted))
        return Layer(hint);
    for (int i = 0; i < count; ++i)
        if (NameIs(Layer(i), wanted)) {
            fActiveChildIndex = i;
            return Layer(i);
        }
    fActiveChildIndex = count - 1;
    return Layer(count - 1);
}

ZavoLayer* SwitchLayer::NextActiveChild(int frame)
{
    if (CountLayers() == 0)
        return nullptr;
    const int f = SwitchFrame(frame);
    AnimChannel* keys = fSwitchValues.EditedChannel();
    const int last = keys->fNumKeys - 1;
    const int k = KeyIndexAt(keys, f);
    int next = -1;
    if (k >= 0 && k < last) {
        next = k + 1;
    } else if (k == last && last >= 0 && keys->fInterp[last].interpMode == INTERP_CYCLE) {
        const int keyFrame = keys->fWhen[last];
        const int virtualTime = keys->VirtualTime(f, keyFrame, keys->fInterp[last].CycleStart(keyFrame));
        const int kv = KeyIndexAt(keys, virtualTime);
        if (kv >= 0 && kv < last)
            next = kv + 1;
    }
    if (next < 0)
        return ActiveChild(frame);
    return ChildNamedOrLast(OrEmpty(fSwitchValues.GetValue(keys->fWhen[next])));
}

void SwitchLayer::SetValue(int frame, const char* name)
{
    fActiveChildIndex = -1;
    fSwitchValues.SetValue(SwitchFrame(frame), name);
    Reevaluate();
}

void SwitchLayer::Reevaluate()
{
    SetCurFrame(EvaluatedDocFrame(), false, kMuteHonoured);
}

void SwitchLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    const PF_String before = fSwitchValues.value;
    const int f = SwitchFrame(frame);
    fSwitchValues.SetCurFrame(f, muted);
    const bool changed = std::strcmp(OrEmpty(before.Buffer()), OrEmpty(fSwitchValues.value.Buffer())) != 0;
    // The group's evaluation finds the shown branch through the hint, which
    // playback trusts: after a change it still names the child shown before.
    if (changed)
        fActiveChildIndex = -1;
    BoneLayer::SetCurFrame(frame, keepValues, muted);
    bool evaluateActive = true;
    if (f > 0 && fInterpMode) {
        BlendTowardsNextKey(f);
        // The blend is the outgoing child's evaluated state: evaluating the
        // child again would undo it.
        evaluateActive = false;
    }
    if (changed) {
        fActiveChildIndex = -1;
        DeselectShapesUnlikeTemplate(frame);
    }
    // The group's evaluation has evaluated the active child already when the
    // child counts as shown: a second evaluation would double the work at
    // every level of switch layers inside switch layers.
    if (evaluateActive)
        if (ZavoLayer* active = ActiveChild(frame); active && !ChildEvaluates(active, frame))
            active->SetCurFrame(frame, keepValues, muted);
}

void SwitchLayer::BlendTowardsNextKey(int layerFrame)
{
    PF_String from, to;
    float t = 0.0f;
    fSwitchValues.GetInterp(layerFrame, from, to, t);
    // Before the first key the fraction runs below 0, which would push the
    // first drawing away from the next one: it shows as it is.
    if (!(t > 0.0f))
        return;
    ZavoLayer* fromChild = nullptr;
    ZavoLayer* toChild = nullptr;
    for (int i = 0; i < CountLayers(); ++i) {
        if (NameIs(Layer(i), OrEmpty(from.Buffer())))
            fromChild = Layer(i);
        if (NameIs(Layer(i), OrEmpty(to.Buffer())))
            toChild = Layer(i);
    }
    if (!fromChild || !toChild || fromChild == toChild)
        return;
    std::vector<M_Mesh*> a, b;
    CollectMeshesFromLayers(fromChild, toChild, a, b, layerFrame);
    if (a.size() != b.size())
        return;
    for (size_t i = 0; i < a.size(); ++i)
        BlendMesh(a[i], b[i], t);
}

// New shapes take the template's properties: a selected shape of the newly
// shown drawing whose style differs from it would receive them by mistake.
void SwitchLayer::DeselectShapesUnlikeTemplate(int frame)
{
    ZavoLayer* active = ActiveChild(frame);
    const M_Shape* shape = WorkerSettings::NewShapeTemplate();
    if (!active || active->LayerType() != LT_VECTOR || !shape)
        return;
    M_Mesh* mesh = static_cast<MeshLayer*>(active)->Mesh();
    for (int i = mesh->CountShapes() - 1; i >= 0; --i) {
        M_Shape* s = mesh->Shape(i);
        if (!s->fSelected)
            continue;
        if (s->fInheritedStyleName != shape->fInheritedStyleName ||
            s->fInheritedStyleName2 != shape->fInheritedStyleName2 || !s->fMyStyle.ArePropertiesEqual(&shape->fMyStyle))
            s->fSelected = false;
    }
}

void SwitchLayer::CollectMeshesFromLayers(ZavoLayer* a, ZavoLayer* b, std::vector<M_Mesh*>& meshesA,
                                          std::vector<M_Mesh*>& meshesB, int frame)
{
    while (a && b) {
        if (a->LayerType() == LT_VECTOR && b->LayerType() == LT_VECTOR) {
            meshesA.push_back(static_cast<MeshLayer*>(a)->Mesh());
            meshesB.push_back(static_cast<MeshLayer*>(b)->Mesh());
            return;
        }
        if (a->LayerType() == LT_SWITCH && b->LayerType() == LT_SWITCH) {
            a = static_cast<SwitchLayer*>(a)->ActiveChild(frame);
            b = static_cast<SwitchLayer*>(b)->ActiveChild(frame);
            continue;
        }
        if (!a->IsGroupType() || !b->IsGroupType())
            return;
        auto* ga = static_cast<GroupLayer*>(a);
        auto* gb = static_cast<GroupLayer*>(b);
        if (ga->CountLayers() == 0 || ga->CountLayers() != gb->CountLayers())
            return;
        for (int i = 0; i < ga->CountLayers(); ++i)
            CollectMeshesFromLayers(ga->Layer(i), gb->Layer(i), meshesA, meshesB, frame);
        return;
    }
}
