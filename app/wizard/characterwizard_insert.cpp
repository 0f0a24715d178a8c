// The pipeline that turns the record into a rigged character in a document:
// one bone layer per view with its skeleton, artwork and walk, gathered under
// a switch layer.
#include "characterwizard.h"

#include "bonelayer.h"
#include "m_skeleton.h"
#include "pf_path.h"
#include "switchlayer.h"
#include "zavodoc.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr CharacterDirection kBuildOrder[] = {DIRECTION_BACK, DIRECTION_BACK_34, DIRECTION_SIDE,
                                              DIRECTION_FRONT_34, DIRECTION_FRONT};

PF_String ActionName(ZavoDoc* doc)
{
    return doc->Path().BaseName();
}

// A copied part may follow, or be distorted by, a layer of its part document
// that is no part of the character; the wizard frees that document when it
// closes, so such a link goes.
void DropLinksOutside(ZavoLayer* layer, const ZavoDoc& doc)
{
    const auto outside = [&doc](const ZavoLayer* linked) { return linked && doc.LayerAbsoluteID(linked) < 0; };
    if (outside(layer->fFollowingLayer)) {
        layer->fFollowingLayer = nullptr;
        layer->fFollowingCurve = nullptr;
        layer->fFollowLayerID = -1;
    }
    if (outside(layer->fDistortionMeshLayer))
        layer->fDistortionMeshLayer = nullptr;
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); ++i)
            DropLinksOutside(group->Layer(i), doc);
    }
}

// Whether a document from `from` on gives an action of the name. Of several
// animations for one action the last is the one keyed, as the later document
// is the one a name finds (the user's own over the factory's): keying each
// would make one action of their mixed keys.
bool NamedLater(const char* name, const std::vector<ZavoDoc*>& actions, size_t from)
{
    for (size_t later = from; later < actions.size(); ++later)
        if (ActionName(actions[later]) == name)
            return true;
    return false;
}

}  // namespace

bool CharacterWizard::HasRoomIn(const ZavoDoc& doc, CharacterDirection direction, bool wrapInSwitch)
{
    const bool wrapped = direction == DIRECTION_ALL || wrapInSwitch;
    const size_t views = direction == DIRECTION_ALL ? std::size(kBuildOrder) : 1;
    // A view holds its hands' holders and its Head group, each a level above its drawings.
    const size_t height = (wrapped ? 1 : 0) + 3;
    const ZavoLayer* current = doc.SelLayer();
    const size_t level = current && current->Parent() ? ZavoDoc::LevelOf(*current) : 1;
    return doc.MayTakeLayers((wrapped ? 1 : 0) + views * kMostLayersOfAView, height, level,
                             "CharacterWizard:InsertCharacter");
}

ZavoLayer* CharacterWizard::InsertCharacter(ZavoDoc* doc, bool returnToMainTimeline, CharacterDirection direction,
                                            bool animate, bool walkOnMainTimeline, bool wrapInSwitch,
                                            const std::vector<ZavoDoc*>* actionDocs)
{
    if (!HasRoomIn(*doc, direction, wrapInSwitch))
        return nullptr;
    CorrectParameters();
    if (fHeadDoc) {
        // A head that brings its own mouth, nose or eyes gets no second one.
        const std::pair<const char*, ZavoDoc**> own[] = {{"Mouth", &fMouthDoc}, {"Nose", &fNoseDoc}, {"Eyes", &fEyesDoc}};
        for (const auto& [name, part] : own)
            if (ZavoLayer* copy = DuplicateLayer(fHeadDoc, name)) {
                delete copy;
                *part = nullptr;
            }
    }
    const char* walk = walkOnMainTimeline ? nullptr : "Walk";
    ComputeMeasures(doc);
    const std::vector<ZavoDoc*> noActions;
    const std::vector<ZavoDoc*>& actions = actionDocs ? *actionDocs : noActions;

    SwitchLayer* holder = nullptr;
    if (direction == DIRECTION_ALL || wrapInSwitch) {
        holder = static_cast<SwitchLayer*>(SwitchLayer::newSwitchLayer());
        holder->SetName(Name.Buffer());
        holder->Expand(true);
        holder->SetOrigin(PF_Vector2(0, -fLegFraction));
        holder->ActivatePose(walk, true);
        for (ZavoDoc* action : actions)
            holder->ActivatePose(ActionName(action).Buffer(), true);
        holder->ActivatePose(nullptr, true);
    }
    BoneLayer* built = nullptr;
    CharacterDirection builtDirection = DIRECTION_FRONT;
    fViewsToBuild = direction == DIRECTION_ALL ? static_cast<int>(std::size(kBuildOrder)) : 1;
    for (CharacterDirection d : kBuildOrder) {
        if (direction != DIRECTION_ALL && direction != d)
            continue;
        auto* view = static_cast<BoneLayer*>(ZavoLayer::CreateLayer(LT_BONE));
        if (holder)
            holder->InsertLayer(view, nullptr, true, true);
        view->SetName(ViewName(d));
        BuildBoneHierarchy(view->Skeleton());
        PoseView(d);
        ConstrainView(d);
        if (animate) {
            if (!fActionDoc) {
                view->ActivatePose(walk, true);
                // An action document of the walk's name walks instead.
                if (!walk || !NamedLater(walk, actions, 0))
                    CreateWalkCycle(d);
            } else {
                InsertAction(fActionDoc, d);
            }
            for (size_t i = 0; i < actions.size(); ++i) {
                view->ActivatePose(ActionName(actions[i]).Buffer(), true);
                if (!NamedLater(ActionName(actions[i]).Buffer(), actions, i + 1))
                    InsertAction(actions[i], d);
            }
            if (returnToMainTimeline)
                view->ActivatePose(nullptr, true);
        }
        if (d == DIRECTION_BACK)
            CreateBackArtworkLayers(view);
        else if (d == DIRECTION_FRONT)
            CreateFrontArtworkLayers(view);
        else
            CreateSideArtworkLayers(view, d);
        if (CharacterType == kCreature)
            CreateCreatureBody(view, d);
        else if (CharacterType == kMannequin)
            CreateMannequinBody(view, d);
        else
            CreateManBody(view, d);
        if (CharacterType == kCreature)
            view->Skeleton()->DeleteBone(fBoneIDs[kHead], 0);
        if (RandomizeLineWidth)
            RandomizeLineWidths(view);
        if (d == DIRECTION_FRONT_34 && holder)
            holder->SetValue(0, view->Name());
        built = view;
        builtDirection = d;
        fViewsToBuild = std::max(fViewsToBuild - 1, 1);
    }
    ZavoLayer* top = holder ? static_cast<ZavoLayer*>(holder) : built;
    top->fScale.SetValue(0, PF_Vector3(Scale.value, Scale.value, Scale.value));
    if (holder && direction != DIRECTION_ALL) {
        if (ZavoLayer* first = holder->Layer(0))
            holder->SetValue(0, first->Name());
    } else if (!holder) {
        top->SetName((std::string(Name.Buffer()) + " - " + ViewName(builtDirection)).c_str());
    }
    ZavoLayer* current = doc->SelLayer();
    top->SetDoc(doc);
    if (current && current->Parent()) {
        current->Parent()->InsertLayer(top, current, true, true);
    } else {
        doc->Root()->InsertLayer(top, current, true, true);
        top->SetParent(nullptr);
        doc->FullDepthSort();
    }
    // A copied part may still name a style of its part document, which the
    // wizard frees when it closes: the character takes the document's own.
    doc->RelinkStyles(top, false, false);
    doc->NumberLayers();
    DropLinksOutside(top, *doc);
    return top;
}
