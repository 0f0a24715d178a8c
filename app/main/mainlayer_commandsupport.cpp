#include "mainlayer.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "particlelayer.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoview.h"

ZavoLayer* MainLayer::DrawingLayerOf(ZavoDoc* doc)
{
    ZavoLayer* layer = doc ? doc->SelLayer() : nullptr;
    if (!layer || layer->LayerType() != LT_SWITCH)
        return layer;
    auto* switchLayer = static_cast<SwitchLayer*>(layer);
    if (!switchLayer->IsFBFLayer())
        return layer;
    ZavoLayer* child = switchLayer->ActiveChild(doc->CurrentFrame());
    return child ? child : layer;
}

BoneLayer* MainLayer::BindingBoneLayer(ZavoLayer* layer)
{
    if (!layer)
        return nullptr;
    for (GroupLayer* group = layer->Parent(); group; group = group->Parent()) {
        if (group->LayerType() == LT_PARTICLE) {
            auto* particles = static_cast<ParticleLayer*>(group);
            if (!particles->UseBaseLayerAsSource() || group->CountLayers() == 0 || group->Layer(0) != layer)
                return nullptr;
        }
        if (group->IsBoneType()) {
            auto* bones = static_cast<BoneLayer*>(group);
            if (bones->Skeleton()->CountBones() > 0)
                return group == layer->Parent() || bones->IsGrandpaBone() ? bones : nullptr;
        }
        if (group->LayerParentBone() != -1)
            return nullptr;
    }
    return nullptr;
}

void MainLayer::RedrawViewports()
{
    for (ZavoView* view : fViews) {
        if (view)
            view->DrawMe();
    }
}

void MainLayer::MarkDocumentChanged()
{
    if (fDoc)
        fDoc->SetDirty();
}

std::vector<ZavoLayer*> MainLayer::TargetLayers()
{
    std::vector<ZavoLayer*> layers;
    if (!fDoc)
        return layers;
    const int count = fDoc->CountSelectedLayers(nullptr);
    if (count > 1) {
        for (int i = 0; i < count; ++i) {
            if (ZavoLayer* layer = fDoc->GetSelectedLayer(i))
                layers.push_back(layer);
        }
    } else if (ZavoLayer* layer = fDoc->SelLayer()) {
        layers.push_back(layer);
    }
    return layers;
}
