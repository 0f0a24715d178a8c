// MainLayer: cut, copy and paste of points, bones and whole layers. The
// snapshots are JSON objects of version 1040: points with the styles their
// shapes use, a skeleton, or a layer with the styles of its document and the
// names of the bones of the bone layer that held it. They go
// on the system clipboard too, under the program's own types, so that another
// instance pastes them.
#include "mainlayer.h"

#include "bonebindingnames.h"
#include "bonelayer.h"
#include "commandcontext.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_bonegroup.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "mainclipboard.h"
#include "particlelayer.h"
#include "pf_app.h"
#include "pf_deletionwatch.h"
#include "pf_keys.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "scriptinterface.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavomessageids.h"
#include "zavownd.h"

#include <memory>
#include <set>

namespace {

constexpr int kSnapshotVersion = 1040;
constexpr int kFlexiBound = -2;

std::vector<M_Style*> StylesUsed(const M_Mesh& mesh, ZavoDoc* doc)
{
    std::vector<M_Style*> styles;
    std::set<M_Style*> seen;
    for (int s = 0; s < mesh.CountShapes(); ++s) {
        const M_Shape* shape = mesh.Shape(s);
        for (const PF_String* key : {&shape->fInheritedStyleName, &shape->fInheritedStyleName2}) {
            M_Style* style = key->IsEmpty() ? nullptr : doc->Style(key->Buffer());
            if (style && seen.insert(style).second)
                styles.push_back(style);
        }
    }
    return styles;
}

void WriteStyles(ZavoDocWriter& writer, const std::vector<M_Style*>& styles, const char* documentPath)
{
    writer.writeKey("styles");
    writer.startArray();
    for (M_Style* style : styles)
        style->Save(writer, false, false, documentPath);
    writer.endArray();
}

// Reads the snapshot's styles; those the document lacks are added and
// returned, the others dropped.
std::vector<M_Style*> ReadMissingStyles(const ZavoDocReader& reader, ZavoDoc* doc, const char* documentPath)
{
    std::vector<M_Style*> added;
    reader.readArray("styles", false, [&](unsigned) {
        reader.readObject(true, [&] {
            auto style = std::make_unique<M_Style>(0);
            if (!style->Load(reader, false, false, documentPath, doc) || doc->Style(style->fUUID.Buffer()))
                return;
            added.push_back(style.get());
            doc->AddStyle(style.release());
        });
    });
    return added;
}

const char* DocumentPath(ZavoDoc* doc)
{
    return doc->Path().Buffer();
}

// Reads the snapshot's styles into nothing; throws where one breaks off. A
// read made twice, first aside and then for real, asks the user for a missing
// file only the second time.
void ReadStylesAside(const ZavoDocReader& reader, ZavoDoc* doc)
{
    const ZavoGlobals::MissingMediaAlertsScope quiet(false);
    reader.readArray("styles", false, [&](unsigned) {
        M_Style scratch(0);
        reader.readObject(true, [&] { scratch.Load(reader, false, false, DocumentPath(doc), doc); });
    });
}

// Whether every mesh and style of a point snapshot reads to its end: one that
// breaks off half way would leave part of its points in the mesh.
bool PointSnapshotReadsWhole(PF_Undoer& buffer, ZavoDoc* doc)
{
    const ZavoGlobals::MissingMediaAlertsScope quiet(false);
    return buffer.read([&](const ZavoDocReader& reader) {
        reader.readArray("meshes", false, [&](unsigned) {
            M_Mesh scratch;
            reader.readObject(true, [&] { scratch.Load(reader, true, DocumentPath(doc), doc); });
        });
        ReadStylesAside(reader, doc);
        return true;
    });
}

// Whether a bone snapshot reads to its end: one that does not changes
// nothing, and so takes no undo step.
bool BoneSnapshotReadsWhole(PF_Undoer& buffer)
{
    return buffer.read([&](const ZavoDocReader& reader) {
        M_Skeleton scratch;
        return reader.readObject("bone", true, [&] { scratch.Load(reader); });
    });
}

std::vector<std::string> BoneNames(const M_Skeleton& skeleton)
{
    std::vector<std::string> names;
    for (int b = 0; b < skeleton.CountBones(); ++b)
        names.emplace_back(skeleton.Bone(b) ? skeleton.Bone(b)->Name().Buffer() : "");
    return names;
}

std::string OneALine(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + '\n';
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The bone of the target skeleton that a copied binding names: the same number
// while it bears the copied bone's name, else the first bone of that name; with
// none the point binds to the whole skeleton. A copy without names keeps the
// numbers the target has.
int SameNamedBone(const M_Skeleton& skeleton, const std::vector<std::string>& names, int bone)
{
    if (static_cast<size_t>(bone) >= names.size())
        return skeleton.Bone(bone) ? bone : kFlexiBound;
    const std::string& name = names[static_cast<size_t>(bone)];
    if (const M_Bone* same = skeleton.Bone(bone); same && name == same->Name().Buffer())
        return bone;
    const M_Bone* named = name.empty() ? nullptr : skeleton.BoneByName(name.c_str());
    return named ? skeleton.IndexOfBone(named) : kFlexiBound;
}

// The level a layer stands at: 1 at the top of the document, one more in
// each group.
size_t LevelOf(const ZavoLayer* layer, const GroupLayer* root)
{
    size_t level = 1;
    for (const GroupLayer* group = layer->Parent(); group && group != root; group = group->Parent())
        ++level;
    return level;
}

// Whether the snapshot's layer tree, read at its layer object, keeps the
// document within what it may hold once its layer stands at `level`, beside
// the layers the document has: a deeper or a larger one would make a document
// that no longer opens.
bool FitsInDocument(const ZavoDocReader& reader, size_t level, const ZavoDoc& doc)
{
    const ZavoDocReader::TreeShape shape = reader.measureNestedArrays("layers");
    return doc.HasRoomForLayers(1 + shape.count, 1 + shape.depth, level);
}

// Whether the system clipboard holds a snapshot of `type` (another
// instance's, or ours): it then becomes the buffer's.
bool TakeFromSystemClipboard(PF_Undoer& buffer, const char* type)
{
    std::string text = MainClipboard::Get(type);
    if (text.empty())
        return false;
    if (text != buffer.text())
        buffer.setText(std::move(text));
    return true;
}

}  // namespace

void MainLayer::CutOrCopy(bool cut, PF_Message* message, const CommandContext& context)
{
    const bool alternate = message && message->GetBool("alternate");
    if (!alternate)
        MainClipboard::Clear();
    // A script's private copy is the script's, whatever field the user left
    // the keyboard in.
    if (gFocusedTextControl && !alternate) {
        gFocusedTextControl->OnKeyDown(cut ? 'x' : 'c', PF_Modifier::Command, cut ? 'x' : 'c');
        return;
    }
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    if (!alternate && ZavoGlobals::ActiveSelectionIsKeyframes && timeline && timeline->CountSelectedKeys() > 0) {
        timeline->HandleCommand(cut ? MainCommand::kEditCut : MainCommand::kEditCopy);
        fKeysOnClipboard = true;
        return;
    }
    // Clear hands the cut's delete key to the tool, whose script may close
    // the window or the document, or delete the layer whose bones come next.
    const PF_DeletionWatch self(this);
    M_Mesh* mesh = message && message->HasKey("mesh") ? static_cast<M_Mesh*>(message->GetPtr("mesh")) : context.Mesh();
    if (fDoc && mesh) {
        if (CopyPoints(*mesh, alternate, context.DrawingLayer()) && cut && !alternate)
            SendMessage(MainCommand::kEditClear);
        if (self.Gone())
            return;
        RedrawViewports();
        SendMessage(AppMessage::kRefreshMainLayer);
    }
    const bool layerStays = fDoc && fDoc == context.Document() && fDoc->IsLayerValid(context.CurrentLayer());
    M_Skeleton* skeleton = layerStays ? context.LayerSkeleton() : nullptr;
    if (skeleton) {
        if (CopyBones(*skeleton, alternate) && cut)
            SendMessage(MainCommand::kEditClear);
        if (self.Gone())
            return;
        RedrawViewports();
        SendMessage(AppMessage::kRefreshMainLayer);
    }
    if (cut)
        SendMessage(AppMessage::kRefreshPanels);
}

// A copy that keeps no point writes nothing and keeps the previous content.
bool MainLayer::CopyPoints(const M_Mesh& mesh, bool alternate, ZavoLayer* drawingLayer)
{
    M_Mesh copy;
    copy.Copy(mesh);
    copy.TrimToSelection(fDoc->CurrentFrame());
    if (copy.CountPoints() == 0)
        return false;
    const std::vector<M_Style*> styles = StylesUsed(copy, fDoc);
    PF_Undoer& buffer = alternate ? fScriptPointClipboard : fPointClipboard;
    buffer.write([&](ZavoDocWriter& writer) {
        writer.writeValue("version", kSnapshotVersion);
        writer.writeKey("meshes");
        writer.startArray();
        copy.Save(writer, DocumentPath(fDoc));
        writer.endArray();
        WriteStyles(writer, styles, DocumentPath(fDoc));
    });
    if (alternate)
        return true;
    fKeysOnClipboard = false;
    BoneLayer* binder = BindingBoneLayer(drawingLayer);
    fPointClipboardBoneLayer = binder ? binder->Name() : "";
    fPointClipboardBoneNames = binder ? BoneNames(*binder->Skeleton()) : std::vector<std::string>();
    MainClipboard::Add(MainClipboard::kPointsType, fPointClipboard.text());
    MainClipboard::Add(MainClipboard::kPointsBoneLayerType, fPointClipboardBoneLayer.Buffer());
    MainClipboard::Add(MainClipboard::kPointsBoneNamesType, OneALine(fPointClipboardBoneNames));
    return true;
}

// A script's copy leaves the system clipboard to the user.
bool MainLayer::CopyBones(const M_Skeleton& skeleton, bool alternate)
{
    M_Skeleton copy;
    copy = skeleton;
    copy.UpdateBoneMatrix(-1);
    for (int g = copy.CountGroups() - 1; g >= 0; --g) {
        const M_BoneGroup* group = copy.Group(g);
        for (int i = 0; i < group->CountBones(); ++i) {
            if (group->Bone(i) && !group->Bone(i)->fSelected) {
                copy.DeleteGroupByID(g);
                break;
            }
        }
    }
    for (int i = copy.CountBones() - 1; i >= 0; --i) {
        if (copy.Bone(i) && !copy.Bone(i)->fSelected)
            copy.DeleteBone(i);
    }
    if (copy.CountBones() == 0)
        return false;
    fBoneClipboard.write([&](ZavoDocWriter& writer) {
        writer.writeValue("version", kSnapshotVersion);
        writer.writeKey("bone");
        copy.Save(writer);
    });
    fKeysOnClipboard = false;
    if (!alternate)
        MainClipboard::Add(MainClipboard::kBonesType, fBoneClipboard.text());
    return true;
}

void MainLayer::Paste(int what, PF_Message* message, const CommandContext& context)
{
    const bool alternate = message && message->GetBool("alternate");
    const bool abbreviated = message && message->GetBool("abbreviatedPaste");
    // A script's paste goes into its drawing, not into the field the user
    // left the keyboard in.
    if (gFocusedTextControl && !alternate && !abbreviated) {
        gFocusedTextControl->OnKeyDown('v', PF_Modifier::Command, 'v');
        return;
    }
    ZavoWnd* window = DocumentWindow();
    ZavoTimelinePanel* timeline = window ? window->fTimelineWnd : nullptr;
    if (!alternate && timeline && timeline->HasKeysOnClipboard() && fKeysOnClipboard) {
        timeline->HandleCommand(what);
        return;
    }
    // A script's private paste never turns into an image paste.
    if (!alternate && fDoc && window) {
        PFClipboardDataTypeInfo image;
        image.fType = 3;
        if (PF_App::GeneralClipboardContainsDataType(image)) {
            PF_Message paste(MainCommand::kPasteImage);
            paste.Set("clipboard", 0);
            SendMessage(&paste);
            return;
        }
    }
    // The user's paste into a locked layer is refused as drawing there is.
    M_Mesh* mesh = context.Mesh();
    ZavoLayer* target = mesh ? context.DrawingLayer() : context.CurrentLayer();
    const bool locked =
        !abbreviated && (mesh || context.LayerSkeleton()) && ScriptInterface::CheckIfLocked(target, true);
    if (mesh && !locked)
        PastePoints(*mesh, alternate, abbreviated, context.DrawingLayer());
    if (M_Skeleton* skeleton = context.LayerSkeleton(); skeleton && !locked)
        PasteBones(*skeleton, alternate, abbreviated, context.CurrentLayer());
    if (fDoc) {
        fDoc->SetCurFrame(fDoc->CurrentFrame(), true, kMuteHonoured);
        if (!abbreviated)
            SendMessage(AppMessage::kRefreshPanels);
    }
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}

void MainLayer::PastePoints(M_Mesh& mesh, bool alternate, bool abbreviated, ZavoLayer* drawingLayer)
{
    const int interpretation = mesh.CurveInterpretation();
    // Points on the system clipboard come with the bone layer they were
    // copied under and its bone names, empty when there was none: ours
    // belong to our own copy, not to that one.
    if (!alternate && TakeFromSystemClipboard(fPointClipboard, MainClipboard::kPointsType)) {
        fPointClipboardBoneLayer = MainClipboard::Get(MainClipboard::kPointsBoneLayerType).c_str();
        fPointClipboardBoneNames = Lines(MainClipboard::Get(MainClipboard::kPointsBoneNamesType));
    }
    PF_Undoer& buffer = alternate ? fScriptPointClipboard : fPointClipboard;
    if (!fDoc || buffer.isEmpty() || !PointSnapshotReadsWhole(buffer, fDoc))
        return;
    if (!abbreviated) {
        fDoc->PrepUndo(nullptr, drawingLayer, false);
        MarkDocumentChanged();
        SendMessage(MainCommand::kEditSelectNone);
    }
    const int firstPasted = mesh.CountPoints();
    buffer.read([&](const ZavoDocReader& reader) {
        reader.readArray("meshes", false, [&](unsigned) {
            reader.readObject(true, [&] { mesh.Load(reader, true, DocumentPath(fDoc), fDoc); });
        });
        ReadMissingStyles(reader, fDoc, DocumentPath(fDoc));
        return true;
    });
    if (!alternate)
        RebindPastedPoints(mesh, firstPasted, BindingBoneLayer(drawingLayer));
    mesh.SetCurveInterpretation(interpretation);
    if (abbreviated)
        return;
    fDoc->RelinkStyles(nullptr, false, true);
    ActivateToolByName("PF_TransformPoints");
    RedrawViewports();
}

// Bindings to the bones of another bone layer would name foreign bones; a
// bone layer of the same name, in another document perhaps, may number its
// bones otherwise, so there each binding follows its bone's name.
void MainLayer::RebindPastedPoints(M_Mesh& mesh, int firstPasted, BoneLayer* binder) const
{
    const bool sameLayer = binder && fPointClipboardBoneLayer == binder->Name();
    for (int i = firstPasted; i < mesh.CountPoints(); ++i) {
        int& bone = mesh.Point(i)->fParent;
        if (bone >= 0)
            bone = sameLayer ? SameNamedBone(*binder->Skeleton(), fPointClipboardBoneNames, bone) : kFlexiBound;
    }
}

// A script's paste takes its own copy, never the user's on the system clipboard.
void MainLayer::PasteBones(M_Skeleton& skeleton, bool alternate, bool abbreviated, ZavoLayer* layer)
{
    if (!alternate)
        TakeFromSystemClipboard(fBoneClipboard, MainClipboard::kBonesType);
    if (!fDoc || !layer || fBoneClipboard.isEmpty() || !BoneSnapshotReadsWhole(fBoneClipboard))
        return;
    if (!abbreviated) {
        fDoc->PrepUndo(nullptr, layer, true);
        MarkDocumentChanged();
        SendMessage(MainCommand::kEditSelectNone);
    }
    // Bones that join a rig leave how it binds its points as it was; a rig
    // without bones is made from the copy, its binding mode too.
    const int bindingMode = skeleton.fBindingMode;
    const bool joining = skeleton.CountBones() > 0;
    fBoneClipboard.read([&](const ZavoDocReader& reader) {
        return reader.readObject("bone", true, [&] { skeleton.Load(reader); });
    });
    if (joining)
        skeleton.fBindingMode = bindingMode;
    AdoptChannelActions(layer);
    if (abbreviated)
        return;
    ActivateToolByName("PF_TransformBone");
    RedrawViewports();
}

// Pasted bones bring their channels' actions: the layer lists them too.
void MainLayer::AdoptChannelActions(ZavoLayer* layer)
{
    layer->ForEachChannel(fDoc, false, [layer](AnimChannel* channel, const ZavoLayerChannel&, int) {
        for (int a = 0; a < channel->CountActions(); ++a) {
            const char* name = channel->ActionName(a);
            if (!name || layer->HasAction(name))
                continue;
            layer->fActions.emplace_back(name);
            const size_t position = layer->fActions.size() - 1;
            if (position < layer->fActionPoses.size())
                layer->fActionPoses[position] = 0;
        }
    });
}

void MainLayer::CopyLayer(ZavoLayer* layer)
{
    if (!fDoc || !layer)
        return;
    fLayerClipboard.write([&](ZavoDocWriter& writer) {
        writer.writeValue("version", kSnapshotVersion);
        writer.writeValue("type", layer->LayerType());
        layer->Save(writer, "layer");
        const BoneBindingNames bindings(*layer);
        writer.writeKey("bone_names");
        writer.startArray();
        for (const std::string& name : bindings.Names())
            writer.write(name.c_str());
        writer.endArray();
        writer.writeKey("styles");
        writer.startArray();
        for (int i = 0; i < fDoc->CountStyles(); ++i)
            fDoc->Style(i)->Save(writer, false, false, DocumentPath(fDoc));
        writer.endArray();
    });
    MainClipboard::Add(MainClipboard::kLayerType, fLayerClipboard.text());
}

void MainLayer::PasteLayer()
{
    if (!fDoc)
        return;
    if (std::string text = MainClipboard::Get(MainClipboard::kLayerType); !text.empty() && text != fLayerClipboard.text())
        fLayerClipboard.setText(std::move(text));
    if (fLayerClipboard.isEmpty())
        return;
    std::unique_ptr<ZavoLayer> layer;
    std::vector<std::string> boneNames;
    // The layer goes beside the current one, or to the top of the document.
    const size_t level = fDoc->SelLayer() ? LevelOf(fDoc->SelLayer(), fDoc->Root()) : 1;
    // A layer or a style that breaks off half way pastes nothing.
    const bool whole = fLayerClipboard.read([&](const ZavoDocReader& reader) {
        bool fits = false;
        reader.readObject("layer", true, [&] { fits = FitsInDocument(reader, level, *fDoc); });
        if (!fits)
            return false;
        int type = 0;
        reader.readValue("type", type, true);
        layer.reset(ZavoLayer::CreateLayer(type));
        if (!layer)
            return false;
        layer->SetDoc(fDoc);
        bool loaded = false;
        reader.readObject("layer", true, [&] { loaded = layer->Load(reader); });
        if (loaded)
            ReadStylesAside(reader, fDoc);
        reader.readArray("bone_names", false, [&](unsigned) {
            PF_String name;
            reader.readValue(name, false);
            boneNames.emplace_back(name.Buffer());
        });
        return loaded;
    });
    if (whole && layer)
        InsertPastedLayer(layer.release(), BoneBindingNames(std::move(boneNames)));
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}

void MainLayer::InsertPastedLayer(ZavoLayer* layer, const BoneBindingNames& bindings)
{
    const bool group = layer->IsGroupType();
    layer->RelinkLayerReferences(group ? static_cast<GroupLayer*>(layer) : nullptr);
    std::unique_ptr<PF_String> uuid(PF_App::UUID_String());
    layer->fUUID = uuid ? *uuid : PF_String();
    if (group) {
        auto* groupLayer = static_cast<GroupLayer*>(layer);
        groupLayer->RefUUIDsToPointers(groupLayer);
        groupLayer->ResetChildLayerUUIDs();
        groupLayer->RefPointersToUUIDs();
    }
    MarkDocumentChanged();
    ZavoLayer* current = fDoc->SelLayer();
    GroupLayer* parent = current ? current->Parent() : nullptr;
    if (parent && parent != fDoc->Root()) {
        fDoc->PrepUndo(nullptr, parent, false);
        parent->InsertLayer(layer, current, true, true);
        if (parent->LayerType() == LT_PARTICLE) {
            parent->SetCurFrame(0, false, kMuteHonoured);
            if (fDoc->CurrentFrame() != 0)
                parent->SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
        } else if (parent->LayerType() == LT_SWITCH) {
            layer->MakeNameUniqueInGroup();
            static_cast<SwitchLayer*>(parent)->SetValue(fDoc->CurrentFrame(), layer->Name());
        }
    } else {
        fDoc->PrepUndo(nullptr, nullptr, false);
        layer->SetDoc(fDoc);
        fDoc->Root()->InsertLayer(layer, current, true, true);
        layer->SetParent(nullptr);
        fDoc->FullDepthSort();
    }
    bindings.Rebind(*layer);
    fDoc->SetSelLayer(layer, false, true);
    PasteLayerStyles(layer);
    layer->SetCurFrame(0, false, kMuteHonoured);
    layer->SetCurFrameFromDoc(fDoc);
    SendMessage(AppMessage::kCurrentLayerChanged);
    SendMessage(AppMessage::kRefreshPanels);
}

// A layer brings only the styles it uses and the document lacks: none into
// the document it came from, unless one was deleted since the copy. Which
// document that was is never asked: a closed one's address may be reused.
void MainLayer::PasteLayerStyles(ZavoLayer* layer)
{
    std::vector<M_Style*> added;
    fLayerClipboard.read([&](const ZavoDocReader& reader) {
        added = ReadMissingStyles(reader, fDoc, DocumentPath(fDoc));
        return true;
    });
    fDoc->RelinkStyles(nullptr, false, true);
    for (M_Style* style : added) {
        if (fDoc->IsStyleUsed(style, layer))
            continue;
        fDoc->RemoveStyle(style, nullptr);
        delete style;
    }
    fDoc->RelinkStyles(nullptr, false, true);
}
