#include "mainlayer.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "commandcontext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_skeleton.h"
#include "particlelayer.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavoview.h"

ZavoLayer* MainLayer::DrawingLayerOf(ZavoDoc* doc)
{
    return CommandContext::FromDocument(doc).DrawingLayer();
}

bool MainLayer::LayerHasSound(ZavoLayer* layer)
{
    if (!layer)
        return false;
    if (layer->LayerType() == LT_AUDIO)
        return true;
    return layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer() &&
           static_cast<AudioLayer*>(layer)->Extractor();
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
