// LayerWnd: the rows' context menu, selecting the child layers of one kind,
// and revealing or opening a layer's files on the desktop.
#include "layerwnd.h"

#include "apptext.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "imagelayer.h"
#include "layercomp.h"
#include "particlelayer.h"
#include "pf_deletionwatch.h"
#include "pf_labellayercolor.h"
#include "pf_menu.h"
#include "pf_notificationcenter.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <sys/stat.h>

#include <string>

namespace {

// The position in this table is the command offset: the child kinds submenu gives entry i the
// command kFirstSelectChildrenOfType + i. MatchesKind reads the same offsets back through kTypes,
// so the two tables must keep one order and one length, 12. For example, Particle at 6 here pairs
// with LT_PARTICLE at 6 there.
constexpr const char* kChildKinds[] = {
    "/Windows/Layers/ReferenceVector=Vector", "/Windows/Layers/Image=Image",
    "/Windows/Layers/Group=Group",            "/Windows/Layers/Bone=Bone",
    "/Windows/Layers/FrameByFrame=Frame By Frame", "/Windows/Layers/Switch=Switch",
    "/Windows/Layers/Particle=Particle",      "/Windows/Layers/Note=Note",
    "/Windows/Layers/3DVector3D=3D Vector",   "/Windows/Layers/Audio=Audio",
    "/Windows/Layers/Patch=Patch",            "/Windows/Layers/Text=Text",
};

// A FIFO or a device named as a layer's file is no file to reveal or open:
// the program handed it would wait on it or read it without end.
bool IsPlainFile(const char* path)
{
    // stat() follows symbolic links, so a link to a regular file passes. A null or empty path, a
    // missing file and a directory all give false, which lets callers pass whatever path a layer
    // returns without testing it first.
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The text with each "%s" replaced, in turn, by the given words.
std::string Filled(const char* text, std::initializer_list<const char*> words)
{
    // "Reveal Source %s In %s" with "Image" and "File Manager" becomes "Reveal Source Image In
    // File Manager". Words beyond the last marker are dropped, and markers beyond the last word
    // stay in the text.
    std::string out(text);
    for (const char* word : words) {
        const size_t at = out.find("%s");
        if (at == std::string::npos)
            break;
        out.replace(at, 2, word);
    }
    return out;
}

// Tests one layer against a command of the child kinds submenu. Four kinds need more than a
// comparison of types and have cases of their own; the rest go through the table in the default
// branch.
bool MatchesKind(const ZavoLayer* layer, int command)
{
    const int type = layer->LayerType();
    switch (command) {
    case LayerCommand::kSelectGroupLayers:
        return layer->IsGroupType();
    case LayerCommand::kSelectBoneLayers:
        return type == LT_BONE;
    case LayerCommand::kSelectFrameByFrameLayers:
        // Frame-by-frame layers and switches share LT_SWITCH, and only IsFBFLayer() parts them.
        // The two cases are exact opposites, so an LT_SWITCH layer answers to one of the two
        // commands and never to both. The type is tested first because the cast is valid only for
        // a switch.
        return type == LT_SWITCH && static_cast<const SwitchLayer*>(layer)->IsFBFLayer();
    case LayerCommand::kSelectSwitchLayers:
        return type == LT_SWITCH && !static_cast<const SwitchLayer*>(layer)->IsFBFLayer();
    default: {
        // The zeros at 2 to 5 hold the places of Group, Bone, Frame By Frame and Switch, which the
        // cases above handle. The test for zero below keeps such a place from matching a layer
        // whose type happens to be 0, and the range test keeps a foreign command from reading
        // outside the table.
        constexpr int kTypes[] = {LT_VECTOR, LT_IMAGE, 0, 0, 0, 0, LT_PARTICLE, LT_NOTE, LT_3D, LT_AUDIO, LT_PATCH, LT_TEXT};
        const int index = command - LayerCommand::kFirstSelectChildrenOfType;
        return index >= 0 && index < 12 && kTypes[index] != 0 && type == kTypes[index];
    }
    }
}

}  // namespace

// The desktop's file manager, by the name every "Show in" and "Reveal ... In"
// item of the program gives it.
const char* LayerWnd::FileBrowserName()
{
    return AppText("/Strings/Finder=File Manager");
}

// Builds the menu for the row clicked. The object returned is always fLayerOptionsMenu, emptied
// and filled again at each call, so a menu from an earlier call does not survive the next one.
// Null means that there is no menu to show. A click in the Visibility column gets the label
// colours alone; elsewhere the items follow from the layer's type, its files, its parent and the
// document's comps.
PF_Menu* LayerWnd::ContextMenuForItem(PF_Table* table, PF_Object* item, PF_TableColumn* column)
{
    auto* layer = static_cast<ZavoLayer*>(item);
    PF_Menu* menu = fLayerOptionsMenu;
    menu->RemoveAllItems();
    // What the last menu referred to is dropped before any return, so that a menu without switch
    // or comp items leaves no older switch or comp for a command to find.
    fMenuSwitch = HeldLayer();
    fMenuSwitchDoc = nullptr;
    fMenuComps.clear();
    fMenuCompsDoc = nullptr;
    if (!fDoc || !layer)
        return nullptr;
    auto add = [menu](const char* text, int command) { menu->AddItem(text, 0, command, 0, nullptr); };
    auto separator = [&] { add("", 0); };
    // A null column counts as an ordinary click and gets the full menu.
    const bool labelMenu = column && column->fIdentifier == "Visibility";
    if (!labelMenu && layer != fDoc->SelLayer() && layer->SecondarySelection()) {
        // The layer commands act on the current layer: the row clicked, among
        // others selected, becomes it, and the selection stays.
        fDoc->SetSelLayer(layer, true, false);
        // The window asks its tools about the new current layer, and a tool's
        // script may delete it there, or bring another document forward: no
        // menu is left to offer for it.
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        const ZavoDoc* asked = fDoc;
        // The raw pointer may dangle once the tools have run, so the layer is also held through
        // the document and compared afterwards.
        const HeldLayer clicked(fDoc, layer);
        SendSyncedSelection();
        // The order matters: if the panel is gone, fDoc is a member of a deleted object and must
        // not be read. The held layer is asked last, once the document is known to be the same
        // one.
        if (self.Gone() || fDoc != asked || clicked.Get() != layer)
            return nullptr;
    }
    if (labelMenu) {
        // This menu does not make the row current, so the row itself is remembered, along with
        // whether it was part of the selection when clicked.
        fContextLayer = layer;
        fContextLayerInSelection = layer->SecondarySelection();
        PF_LabelLayerColor::AddLabelColorsToMenu(menu, LayerCommand::kFirstLabelColor);
        // Only colours 0 to 11 are checked: colour 3 checks kFirstLabelColor + 3, while a number
        // outside the range leaves the menu without a check mark.
        if (layer->LabelColor() >= 0 && layer->LabelColor() <= 11)
            menu->SetChecked(LayerCommand::kFirstLabelColor + layer->LabelColor(), true);
        SendMessage(AppMessage::kFocusViewport);
        return menu;
    }
    add(AppText("/Windows/Layers/QuickSettingsForLayer=Quick Settings..."), LayerCommand::kQuickSettingsForLayer);
    separator();
    if (layer->Parent() && layer->Parent()->LayerType() == LT_SWITCH)
        add(AppText("/Windows/Layers/MakeActiveChild=Make Active Child"), LayerCommand::kMakeActiveChild);
    // The two items exclude each other: while the table has a filter string, a group's row offers
    // the way back to the full list in place of the child kinds submenu.
    if (!table->FilterString().IsEmpty()) {
        add(AppText("/Windows/Layers/RevealLayerInUnfilteredList=Reveal Layer In Unfiltered List"),
            LayerCommand::kRevealLayerInUnfilteredList);
        separator();
    } else if (layer->IsGroupType()) {
        auto* kinds = new PF_Menu("Layer Types");
        for (int i = 0; i < 12; ++i)
            kinds->AddItem(AppText(kChildKinds[i]), 0, LayerCommand::kFirstSelectChildrenOfType + i, 0, nullptr);
        kinds->SetTarget(this);
        menu->AddSubMenu(AppText("/Windows/Layers/SelectChildLayers=Select Child Layers"), kinds);
        separator();
    }
    if (IsPlainFile(layer->HsvImage(nullptr)))
        add(Filled(AppText("/Windows/Layers/RevealHSVModifierImage=Reveal HSV Modifier Image in %s"),
                   {FileBrowserName()})
                .c_str(),
            kRevealHSVModifierImage);
    if (IsPlainFile(layer->LayerScript().Buffer()))
        add(Filled(AppText("/Windows/Layers/RevealLayerScript=Reveal Layer Script in %s"), {FileBrowserName()})
                .c_str(),
            kRevealLayerScript);
    // Becomes true once one of the blocks below has added items. beginSection reads it to decide
    // whether a separator must come before the next block.
    bool section = false;
    if (layer->LayerType() == LT_SWITCH && static_cast<GroupLayer*>(layer)->CountLayers() > 0) {
        auto* switchLayer = static_cast<SwitchLayer*>(layer);
        ZavoLayer* active = switchLayer->ActiveChild(fDoc->CurrentFrame());
        // Each item carries only a child's index, so the switch it indexes, and the document it
        // belongs to, are kept beside the menu.
        fMenuSwitch = HeldLayer(fDoc, switchLayer);
        fMenuSwitchDoc = fDoc;
        // Children are listed from the highest index down, and only the first 200 get an item:
        // with 250 children the loop runs from 199 to 0. The command keeps the child's own index,
        // not its place in the menu.
        for (int i = std::min(switchLayer->CountLayers(), 200) - 1; i >= 0; --i) {
            // An item without text is a separator: a child without a name
            // (a nameless Photoshop layer, say) would be one that cannot be chosen.
            const char* name = switchLayer->Layer(i)->Name();
            add(*name ? name : " ", LayerCommand::kFirstSwitchValue + i);
            if (active && std::string(active->Name()) == switchLayer->Layer(i)->Name())
                menu->SetChecked(LayerCommand::kFirstSwitchValue + i, true);
        }
        separator();
        section = true;
    }
    if (layer->LayerType() == LT_PARTICLE) {
        auto* particles = static_cast<ParticleLayer*>(layer);
        // The text names what the command will do, not the present state: particles running at the
        // layer's current frame give "Turn Particles Off".
        add(particles->RunningTrack()->GetValue(layer->CurFrame())
                ? AppText("/Windows/Layers/ParticlesOff=Turn Particles Off")
                : AppText("/Windows/Layers/ParticlesOn=Turn Particles On"),
            kTurnParticlesOnOff);
        separator();
        section = true;
    }
    if (layer->LayerType() == LT_IMAGE || layer->LayerType() == LT_AUDIO) {
        const PF_String path = SourceMediaPath(layer);
        if (IsPlainFile(path.Buffer())) {
            const char* kind = SourceMediaKind(layer);
            add(Filled(AppText("/Windows/Layers/RevealSourceMedia=Reveal Source %s In %s"), {kind, FileBrowserName()})
                    .c_str(),
                LayerCommand::kRevealSourceMedia);
            add(Filled(AppText("/Windows/Layers/OpenSourceMedia=Open Source %s"), {kind}).c_str(),
                LayerCommand::kOpenSourceMedia);
            separator();
            section = true;
        }
    }
    const int type = layer->LayerType();
    // A sequence needs at least two images here, so a layer with a single image is not offered the
    // conversion to a switch.
    const bool sequence = type == LT_IMAGE && static_cast<ImageLayer*>(layer)->fImageSequence.size() >= 2;
    if (type == LT_GROUP)
        add(AppText("/Windows/Layers/ConvertToBone=Convert To Bone"), LayerCommand::kConvertToBone);
    if (type == LT_GROUP || type == LT_BONE || sequence)
        add(AppText("/Windows/Layers/ConvertToSwitch=Convert To Switch"), LayerCommand::kConvertToSwitch);
    if (type == LT_TEXT)
        add(AppText("/Windows/Layers/ConvertToVector=Convert To Vector"), LayerCommand::kConvertToVector);
    // Repeats the conditions of the three conversion items above. A change to one of them belongs
    // here too, or the next section may start without its separator.
    section |= type == LT_GROUP || type == LT_BONE || sequence || type == LT_TEXT;
    if (HoldsSound(layer)) {
        add(AppText("/Windows/Layers/ExportAudio=Export Audio..."), LayerCommand::kExportWAV);
        section = true;
    }
    // The first block to call this with nothing before it gets no separator, but marks the menu so
    // that the later ones do.
    auto beginSection = [&] {
        if (section)
            separator();
        section = true;
    };
    if (type == LT_GROUP || type == LT_BONE) {
        beginSection();
        add(AppText("/Windows/Layers/NoGroupMask=No Group Mask"), LayerCommand::kNoGroupMask);
        add(AppText("/Windows/Layers/MaskHideAll=Mask - Inside Bottom Layer"), LayerCommand::kGroupMaskHideAll);
        add(AppText("/Windows/Layers/MaskRevealAll=Mask - Outside Bottom Layer"), LayerCommand::kGroupMaskRevealAll);
        // A file may hold any number here: only the three masks have an item.
        const int mask = static_cast<GroupLayer*>(layer)->GetGroupMask();
        // The stored number does not follow the order of the items: 1 is "Outside Bottom Layer",
        // the third item, and 2 is "Inside Bottom Layer", the second.
        if (mask >= 0 && mask <= 2)
            menu->SetChecked(mask == 0 ? LayerCommand::kNoGroupMask
                                       : (mask == 1 ? LayerCommand::kGroupMaskRevealAll
                                                    : LayerCommand::kGroupMaskHideAll),
                             true);
    }
    // The masking modes are offered only inside a group that has a mask. Each command is
    // kFirstLayerMaskingMode plus the mode itself, so the items can be reordered without changing
    // what they set.
    if (layer->Parent() && layer->Parent()->GetGroupMask() != 0) {
        beginSection();
        add(AppText("/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer"),
            LayerCommand::kFirstLayerMaskingMode + MM_MASKED);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer"),
            LayerCommand::kFirstLayerMaskingMode + MM_NOTMASKED);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask"),
            LayerCommand::kFirstLayerMaskingMode + MM_ADD_MASK);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep invisible"),
            LayerCommand::kFirstLayerMaskingMode + MM_ADD_MASK_INVIS);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask (this layer "
                    "will be invisible)"),
            LayerCommand::kFirstLayerMaskingMode + MM_SUB_MASK_INVIS);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add this layer to it"),
            LayerCommand::kFirstLayerMaskingMode + MM_CLEAR_ADD_MASK);
        add(AppText("/Dialogs/LayerSettings/MaskingTab/ClearThenAddInvisiblyToMask=+ Clear the mask, then add this "
                    "layer invisibly to it"),
            LayerCommand::kFirstLayerMaskingMode + MM_CLEAR_ADD_MASK_INVIS);
        // Any other number would check an item of another section, or wrap.
        if (const int mode = layer->MaskingMode(); mode >= MM_MASKED && mode <= MM_CLEAR_ADD_MASK_INVIS)
            menu->SetChecked(LayerCommand::kFirstLayerMaskingMode + mode, true);
    }
    if (layer->IsReferencedLayer()) {
        beginSection();
        add(AppText("/Windows/Layers/LocateOriginalLayer=Locate Original Layer"), LayerCommand::kLocateOriginalLayer);
        add(AppText("/Windows/Layers/BreakLayerReference=Break Layer Reference"), LayerCommand::kBreakLayerReference);
        add(AppText("/Windows/Layers/ResyncAllChannels=Sync All Channels To Original"),
            LayerCommand::kResyncAllChannels);
        add(AppText("/Windows/Layers/UpdateLayerReference=Update Layer Reference..."),
            LayerCommand::kUpdateLayerReferences);
    }
    beginSection();
    add(AppText("/Windows/Layers/AddTags=Add Tags..."), LayerCommand::kAddTags);
    add(AppText("/Windows/Layers/RemoveTags=Remove Tags..."), LayerCommand::kRemoveTags);
    separator();
    add(AppText("/Windows/Layers/GroupWithSelection=Group With Selection"), LayerCommand::kGroupWithSelection);
    add(AppText("/Windows/Layers/DuplicateLayer=Duplicate Layer"), LayerCommand::kDuplicateLayer);
    add(AppText("/Windows/Layers/ReferenceLayer=Reference Layer"), LayerCommand::kReferenceLayer);
    add(AppText("/Windows/Layers/DeleteLayer=Delete Layer"), LayerCommand::kDeleteLayer);
    if (fDoc->CountLayerComps() > 0) {
        separator();
        add(AppText("/Windows/Layers/LayerComps=Layer Comps"), LayerCommand::kLayerCompsHeading);
        menu->SetEnabled(LayerCommand::kLayerCompsHeading, false);
        fMenuCompsDoc = fDoc;
        for (int i = 0; i < fDoc->CountLayerComps(); ++i) {
            // The comp items all share one command, so its number cannot tell them apart.
            // fMenuComps gets one entry per item, in the same order, and the two must stay in
            // step. The UUID goes with the pointer because an address may be used again after a
            // comp is deleted.
            fMenuComps.emplace_back(fDoc->Comp(i), fDoc->Comp(i)->fUUID);
            bool holdsAny = false;
            const PF_String text = CompItemText(fDoc->Comp(i), &holdsAny);
            PF_MenuItem* entry = menu->AddItem(text.Buffer(), 0, LayerCommand::kToggleSelectionInComp, 0, nullptr);
            // Checked through the item itself, since the shared command does not identify one
            // item. With three layers selected and two in the comp, the text starts with "- " and
            // the item is checked; with one layer in it, the check mark alone shows it.
            if (entry && holdsAny)
                entry->fChecked = true;
        }
    }
    SendMessage(AppMessage::kFocusViewport);
    return menu;
}

// The first match replaces the selection; the others join it.
void LayerWnd::HandleSelectAllChildLayersOfType(GroupLayer* group, int command, bool, bool* selected)
{
    if (!group || !fDoc)
        return;
    // Opens each group visited, including nested ones, whether or not anything in it matches.
    group->Expand(true);
    // The outermost call passes null and starts with nothing chosen. Nested calls take the
    // caller's flag and hand it back at the end, so that a match deep in one group keeps later
    // matches elsewhere from clearing the selection.
    bool any = selected ? *selected : false;
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* child = group->Layer(i);
        if (MatchesKind(child, command)) {
            fDoc->SetSelLayer(child, any, !any);
            any = true;
        }
        // A group that matched is still searched, so it can be selected together with layers
        // inside it. Without any match the old selection is left as it was.
        if (child->IsGroupType())
            HandleSelectAllChildLayersOfType(static_cast<GroupLayer*>(child), command, false, &any);
    }
    if (selected)
        *selected = any;
}

void LayerWnd::SelectChildLayersOfType(int command)
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current || !current->IsGroupType())
        return;
    HandleSelectAllChildLayersOfType(static_cast<GroupLayer*>(current), command, false, nullptr);
    SendSyncedSelection();
    RefreshLayersTable();
    // Posted after the selection is complete, so observers get the final count once instead of one
    // notice per layer.
    PF_Message changed(AppNotice::kSelectionCountChanged);
    changed.SetPtr("ZavoDoc", fDoc);
    changed.Set("count", fDoc->CountSelectedLayers(nullptr));
    PF_NotificationCenter::DefaultCenter()->PostNotification(changed);
}

// The filter goes; the groups above the current layer open to show it.
void LayerWnd::RevealInUnfilteredList()
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    if (!current)
        return;
    const int kind = FilterKind();
    // The search text and the three popups all narrow the list, so each is put back to its neutral
    // value; one left set could still hide the layer.
    if (kind != LayerCommand::kNoFilter) {
        fSearchField->SetValue("", true, false);
        ChooseFilterValue(fLabelFilterPopup, LayerCommand::kAnyLabelColor);
        ChooseFilterValue(fVisibilityFilterPopup, LayerCommand::kIsOrIsNotVisible);
        ChooseFilterValue(fTimelineVisibilityFilterPopup, LayerCommand::kTimelineIsOrIsNotVisible);
        fTable->SetFilterString("");
    }
    for (GroupLayer* parent = current->Parent(); parent; parent = parent->Parent())
        parent->Expand(true);
    fDoc->SetSelLayer(current, false, true);
    RefreshLayersTable();
    // The row is looked up only after the refresh, because dropping the filter and opening groups
    // moves the rows.
    if (const int row = fTable->RowForItem(current); row > 0)
        fTable->_ScrollRowIntoView(row, true);
}

// Null and layers that are neither image nor audio give an empty path, which IsPlainFile refuses,
// so callers need no test of the type.
PF_String LayerWnd::SourceMediaPath(ZavoLayer* layer) const
{
    if (!layer)
        return PF_String();
    if (layer->LayerType() == LT_IMAGE)
        return static_cast<ImageLayer*>(layer)->SourceImage();
    if (layer->LayerType() == LT_AUDIO)
        return static_cast<AudioLayer*>(layer)->AudioFile();
    return PF_String();
}

// The word is for the menu text only. A movie is tested before a sequence, so a layer that answers
// to both is called a video.
const char* LayerWnd::SourceMediaKind(ZavoLayer* layer)
{
    if (layer && layer->LayerType() == LT_AUDIO)
        return AppText("/Windows/Layers/FileTypeAudioFile=Audio File");
    if (!layer || layer->LayerType() != LT_IMAGE)
        return "";
    auto* image = static_cast<ImageLayer*>(layer);
    if (image->IsMovieLayer())
        return AppText("/Windows/Layers/FileTypeVideo=Video");
    return image->IsImageSequenceLayer() ? AppText("/Windows/Layers/FileTypeImageSequence=Image Sequence")
                                         : AppText("/Windows/Layers/FileTypeImage=Image");
}

// Works on the current layer, not on a remembered row. The file is tested again because it may
// have gone since the menu was built. Without the matching function set, nothing happens.
void LayerWnd::RevealOrOpenSource(bool reveal)
{
    const PF_String path = SourceMediaPath(fDoc ? fDoc->SelLayer() : nullptr);
    if (!IsPlainFile(path.Buffer()))
        return;
    if (reveal && sRevealFile)
        sRevealFile(path.Buffer());
    else if (!reveal && sOpenFile)
        sOpenFile(path.Buffer());
}

// Serves both reveal items: the layer script when script is true, the HSV modifier image
// otherwise. A missing file or an unset sRevealFile leaves it without effect.
void LayerWnd::RevealLayerFile(bool script)
{
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer)
        return;
    const char* path = script ? layer->LayerScript().Buffer() : layer->HsvImage(nullptr);
    if (IsPlainFile(path) && sRevealFile)
        sRevealFile(path);
}
