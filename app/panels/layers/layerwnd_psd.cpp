// LayerWnd: an image file becomes an image layer; a layered Photoshop file
// may instead become one image layer per layer, with its folders as groups
// or switches.
#include "layerwnd.h"

#include "apptext.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "pf_alert.h"
#include "pf_cachedimage.h"
#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_path.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"
#include "pf_regularfile.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavownd.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPixelLayer = 0;
constexpr int kOpenFolder = 1;
constexpr int kClosedFolder = 2;
constexpr int kFolderEnd = 3;

struct PsdRecord {
    int section = kPixelLayer;
    bool hidden = false;
    PF_String blend = "norm";
};

PsdRecord RecordOf(const PF_PsdReader& reader, int index)
{
    PsdRecord record;
    if (index < 0 || index >= static_cast<int>(reader.fPSD->fLayers.size()))
        return record;
    const ytPSDLayer& layer = reader.fPSD->fLayers[static_cast<size_t>(index)];
    record.section = static_cast<int>(layer.fSectionType);
    record.hidden = (layer.fFlags & 2) != 0;
    record.blend = layer.fBlendKey;
    return record;
}

PF_String IdentifierText(const PF_PsdReader& reader, const std::vector<PF_String>& fullNames, int index)
{
    const int id = index < static_cast<int>(reader.fPSD->fLayers.size())
                       ? reader.fPSD->fLayers[static_cast<size_t>(index)].fLayerID
                       : -1;
    std::string text = std::to_string(index) + "|" + std::to_string(id < 0 ? PF_PsdLayerIdentifier::kNoLayerID : id) +
                       "|" + (index < static_cast<int>(fullNames.size()) ? fullNames[static_cast<size_t>(index)].Buffer() : "");
    return PF_String(text.c_str());
}

// The layers a layered import makes, its top group included, and how deep
// they nest below where the group goes: records that close no open folder
// make nothing.
ZavoDoc::LayerTreeShape ImportedTree(const PF_PsdReader& reader)
{
    ZavoDoc::LayerTreeShape shape{1, 1};
    size_t open = 0;
    for (int i = 0; i < reader.fPSD->fLayerCount; ++i) {
        const int section = RecordOf(reader, i).section;
        if (section == kPixelLayer || section == kFolderEnd) {
            ++shape.count;
            shape.height = std::max(shape.height, open + 2);
            open += section == kFolderEnd ? 1 : 0;
        } else if (open > 0) {
            --open;
        }
    }
    return shape;
}

// Whether the tree a layered import makes fits beside the current layer.
bool TreeFits(const ZavoDoc& doc, const PF_PsdReader& reader)
{
    const ZavoDoc::LayerTreeShape tree = ImportedTree(reader);
    const ZavoLayer* current = doc.SelLayer();
    return doc.HasRoomForLayers(tree.count, tree.height, current ? ZavoDoc::LevelOf(*current) : 1);
}

}  // namespace

// Moves `layer` out of its container into `into`.
void LayerWnd::Rehome(ZavoLayer* layer, GroupLayer* into)
{
    if (GroupLayer* parent = layer->Parent()) {
        parent->RemoveLayer(layer, true);
    } else {
        fDoc->Root()->RemoveLayer(layer, true);
        fDoc->FullDepthSort();
    }
    into->AddLayer(layer, true);
}

void LayerWnd::SingleImageLayer(const char* path)
{
    PF_Message message(LayerCommand::kNewImageLayer);
    message.Set("path", path);
    message.Set("DontAskPSD", true);
    SendMessage(&message);
}

void LayerWnd::AlertNotImported(const char* path)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = AppText("/Windows/Main/CantOpenFile1=Could not open file.");
    info.fExplanation = path;
    info.fButton1 = AppText("/Strings/OK=OK");
    PF_DoAlert(Layer() ? Layer()->Window() : nullptr, info);
}

void LayerWnd::NewImageLayer(const char* path, PSDImportMethod* method)
{
    if (!fDoc || !path)
        return;
    // A FIFO would hold the import for ever, and a folder is no picture.
    if (!PF_RegularFile::Exists(path)) {
        AlertNotImported(path);
        return;
    }
    auto single = [this, path] {
        // The picture decodes behind the window's progress, while this panel may be closed.
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        fImportingPicture = true;
        SingleImageLayer(path);
        if (!self.Gone())
            fImportingPicture = false;
    };
    if (!(PF_Path(path).Type() == "image/x-photoshop") || (method && *method == 2)) {
        single();
        return;
    }
    int choice = method ? static_cast<int>(*method) : 0;
    PF_PsdReader reader;
    if (reader.Open(path) != PF_PsdReader::kOK) {
        single();
        return;
    }
    const int count = reader.fPSD->fLayerCount;
    if (choice == 0 && count >= 2) {
        // The answer was for this document: another brought forward meanwhile takes nothing.
        const ZavoDoc* asked = fDoc;
        const PF_DeletionWatch self(static_cast<PF_View*>(this));
        choice = AskPsdImport(method);
        if (self.Gone() || fDoc != asked)
            return;
    }
    if (count >= 2 && choice == 1) {
        // A tree past what the document may hold comes in as its composite.
        if (!TreeFits(*fDoc, reader) || !ImportPsdLayers(reader, path))
            single();
        return;
    }
    if (count >= 2 && choice == 3) {
        PF_Message select(MainCommand::kImportZavoObject);
        select.Set("path", path);
        PF_DockingView::HandleMessage(&select);
        return;
    }
    single();
}

int LayerWnd::AskPsdImport(PSDImportMethod* method)
{
    PF_AlertInfo info;
    info.fKind = 2;
    info.fMessage = AppText("/Windows/Layers/ImportLayersIndividually=Import layers individually?");
    info.fExplanation = AppText("/Windows/Layers/OrAsAComposite=Or as a composite?");
    info.fButton1 = AppText("/Windows/Layers/Individually=Individually");
    info.fButton2 = AppText("/Windows/Layers/Composite=Composite");
    info.fButton3 = AppText("/Windows/Layers/SelectLayers=Select Layers");
    info.fButtonCount = 3;
    if (method)
        info.fCheckBoxTitle = AppText("/Windows/Layers/ApplyToAll=Apply to all");
    const int answer = PF_DoAlert(Layer() ? Layer()->Window() : nullptr, info);
    const int choice = answer >= 0 && answer <= 2 ? answer + 1 : 0;
    if (method && info.fCheckBoxValue && choice != 0)
        *method = static_cast<PSDImportMethod>(choice);
    return choice;
}

// The pixels of the file's layers decode behind the window's progress before
// any layer is made: a layer the canvas shows meanwhile would decode its own on
// the main thread. Each layer made then finds its pixels in the cache.
std::vector<std::unique_ptr<PF_CachedImage>> LayerWnd::DecodePixelLayers(const PF_PsdReader& reader, const char* path)
{
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    if (!window)
        return {};
    const std::vector<PF_String> fullNames = reader.FullLayerNames();
    std::vector<PF_String> identifiers;
    for (int i = 0; i < reader.fPSD->fLayerCount; ++i)
        if (RecordOf(reader, i).section == kPixelLayer)
            identifiers.push_back(IdentifierText(reader, fullNames, i));
    return window->DecodePhotoshopLayers(path, identifiers);
}

// A folder that directly holds two or more pixel layers of which exactly one
// is visible becomes a switch showing that one; any other folder a group.
bool LayerWnd::ImportPsdLayers(const PF_PsdReader& reader, const char* path)
{
    const PF_DeletionWatch self(static_cast<PF_View*>(this));
    const ZavoDoc* asked = fDoc;
    const std::vector<std::unique_ptr<PF_CachedImage>> pixels = DecodePixelLayers(reader, path);
    // The panel may be closed, or show another document or none, while the
    // layers decode: the layers were for the document asked in.
    if (self.Gone() || fDoc != asked)
        return true;
    // The window went on meanwhile: the document may have filled up, or a
    // deeper layer become current, leaving the tree no room.
    if (!TreeFits(*fDoc, reader))
        return false;
    const int count = reader.fPSD->fLayerCount;
    const std::vector<PF_String> fullNames = reader.FullLayerNames();
    // However many layers and folders the file makes, one Undo takes them all back.
    const ZavoDoc::UndoGesture gesture;
    fAlignNewLayers = false;
    fNotifyAfterNewLayer = false;
    // The folders are made here rather than by their commands, which refuse
    // drawing layers away from frame 0 when the preference says so: an import
    // runs at any frame, and every step below needs the folder it asked for.
    LayerNew(LayerCommand::kNewGroupLayer, nullptr);
    auto* top = static_cast<GroupLayer*>(fDoc->SelLayer());
    std::vector<GroupLayer*> open;
    bool placed = false;
    std::string list;
    PF_String visibleChild;
    auto place = [&](ZavoLayer* layer) {
        if (!placed) {
            Rehome(layer, top);
            placed = true;
        }
        if (!open.empty() && layer->Parent() != open.back() && layer != open.back())
            Rehome(layer, open.back());
    };
    for (int i = 0; i < count; ++i) {
        const PsdRecord record = RecordOf(reader, i);
        if (!list.empty())
            list += "~";
        list += IdentifierText(reader, fullNames, i).Buffer();
        if (record.section == kPixelLayer) {
            SingleImageLayer((std::string(path) + "*" + std::to_string(i) + "*").c_str());
            ZavoLayer* layer = fDoc->SelLayer();
            layer->SetName("");
            if (record.hidden)
                layer->SetVisible(false);
            place(layer);
            // A switch tells its children apart by their own names, so they keep
            // their PSD names as their own, which SetName would leave to the PSD layer.
            if (!open.empty() && open.back()->LayerType() == LT_SWITCH) {
                layer->ZavoLayer::SetName(reader.LayerName(i).Buffer());
                layer->SetVisible(true);
                if (!record.hidden)
                    visibleChild = layer->Name();
            }
            layer->SetBlendingMode(ZavoLayer::PSDToZavoBlendMode(record.blend));
        } else if (record.section == kFolderEnd) {
            int pixels = 0, visible = 0;
            for (int j = i + 1; j < count && RecordOf(reader, j).section == kPixelLayer; ++j) {
                ++pixels;
                visible += RecordOf(reader, j).hidden ? 0 : 1;
            }
            LayerNew(i + 1 < count && pixels >= 2 && visible == 1 ? LayerCommand::kNewSwitchLayer
                                                                  : LayerCommand::kNewGroupLayer,
                     nullptr);
            visibleChild = "";
            auto* folder = static_cast<GroupLayer*>(fDoc->SelLayer());
            place(folder);
            open.push_back(folder);
        } else if (!open.empty()) {
            GroupLayer* folder = open.back();
            if (record.section == kOpenFolder || record.section == kClosedFolder)
                folder->Expand(record.section == kOpenFolder);
            folder->SetName(reader.LayerName(i).Buffer());
            fDoc->SetSelLayer(folder, false, true);
            if (folder->LayerType() == LT_SWITCH) {
                auto* switchLayer = static_cast<SwitchLayer*>(folder);
                switchLayer->fActiveChildIndex = -1;
                // Each child made beside another inside it keyed the frame the
                // user stands on: the switch keeps its key at frame 0 alone.
                switchLayer->SwitchValues()->ClearAfter(0);
                switchLayer->SetValue(0, visibleChild.Buffer());
                switchLayer->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
                visibleChild = "";
            }
            open.pop_back();
            if (record.hidden)
                folder->SetVisible(false);
        }
    }
    fDoc->SetSelLayer(top, false, true);
    top->SetName(PF_Path(path).Name().Buffer());
    if (ZavoGlobals::AutoCenterNewLayers)
        top->AlignWithCamera(fDoc->CurrentFrame(), fDoc, false);
    top->Metadata()->Set("psd_layers", list.c_str());
    top->UpdateExternalDependencies(false);
    fNotifyAfterNewLayer = true;
    SendSyncedSelection();
    SendMessage(AppMessage::kRedrawViews);
    SendMessage(AppMessage::kRefreshPanels);
    fAlignNewLayers = true;
    return true;
}
