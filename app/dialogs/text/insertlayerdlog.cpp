#include "insertlayerdlog.h"

#include "bonebindingnames.h"
#include "dialogtext.h"
#include "filecommandservices.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layerpreview.h"
#include "m_style.h"
#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_cachedimage.h"
#include "pf_checkbox.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_layoutview.h"
#include "pf_listentry.h"
#include "pf_listview.h"
#include "pf_message.h"
#include "pf_psdlayeridentifier.h"
#include "pf_psdreader.h"
#include "pf_statictext.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerref.h"
#include "zavownd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kPsdType = "image/x-photoshop";
constexpr int kImageLayerType = 2;
constexpr int kPreviewHeight = 512;
// The preview keeps the source's proportions between these widths: a picture
// thousands of times wider than high would make a window no screen or memory holds.
constexpr long kPreviewMinWidth = kPreviewHeight / 4;
constexpr long kPreviewMaxWidth = kPreviewHeight * 3;

void Alert(PF_Wnd* window, const char* message, const char* explanation, const char* detail)
{
    PF_AlertInfo info;
    info.fKind = 1;
    info.fMessage = message;
    info.fExplanation = explanation;
    if (detail)
        info.fDetail = detail;
    info.fButton1 = DialogText("/Strings/OK=OK");
    PF_DoAlert(window, info);
}

void Tell(PF_Wnd* window, int what)
{
    if (!window)
        return;
    PF_Message message(what);
    window->HandleMessage(&message);
}

bool IsGroupKind(const ZavoLayer* layer)
{
    const int type = layer->LayerType();
    return type >= 3 && type <= 6;
}

// A new source document that finds its files through the user's path sources,
// as the document would when opened.
std::unique_ptr<ZavoDoc> NewSourceDocument()
{
    auto doc = std::make_unique<ZavoDoc>();
    doc->fPathSources = ZavoDocController::sharedController()->fPathResolver;
    return doc;
}

// `fullNames` are the reader's FullLayerNames, made once for all the layers.
PF_PsdLayerIdentifier IdentifierOf(const PF_PsdReader& reader, const std::vector<PF_String>& fullNames, int index)
{
    const ytPSDLayer& record = reader.fPSD->fLayers[static_cast<size_t>(index)];
    PF_PsdLayerIdentifier identifier;
    identifier.fLayerID = record.fLayerID < 0 ? PF_PsdLayerIdentifier::kNoLayerID : record.fLayerID;
    identifier.fFullName = fullNames[static_cast<size_t>(index)];
    identifier.fName = reader.LayerName(index);
    identifier.fIndex = index;
    return identifier;
}

// The pixels of the file's layer records decode behind the window's progress,
// held while the result lives: the layers made of the records, and the
// dialog's preview of them, find them in the cache instead of decoding them on
// the main thread.
std::vector<std::unique_ptr<PF_CachedImage>> DecodePsdLayers(ZavoWnd* window, const PF_Path& path)
{
    PF_PsdReader reader;
    if (!window || reader.Open(path.Buffer()) != PF_PsdReader::kOK)
        return {};
    std::vector<PF_String> identifiers;
    const std::vector<PF_String> fullNames = reader.FullLayerNames();
    for (size_t i = 0; i < reader.fPSD->fLayers.size(); ++i)
        if (reader.fPSD->fLayers[i].fSectionType == 0)
            identifiers.push_back(IdentifierOf(reader, fullNames, static_cast<int>(i)).ToString());
    return window->DecodePhotoshopLayers(path.Buffer(), identifiers);
}

// Each layer record of the file becomes an image layer whose source names the
// file and the record; group openings and closings become nothing. A negative
// layer count only says that the merged picture has transparency.
std::unique_ptr<ZavoDoc> LoadPsd(const PF_Path& path, PF_String* error)
{
    PF_PsdReader reader;
    if (reader.Open(path.Buffer()) != PF_PsdReader::kOK) {
        *error = DialogText("/Windows/Main/CouldNotOpenPSDFile=Could not open PSD file.");
        return nullptr;
    }
    std::unique_ptr<ZavoDoc> doc = NewSourceDocument();
    doc->SetShape(static_cast<int>(reader.fPSD->fWidth), static_cast<int>(reader.fPSD->fHeight));
    if (reader.fPSD->fLayerCount == 0 || reader.fPSD->fLayers.empty()) {
        *error = DialogText("/Windows/Main/CouldNotReadPSDLayers=Could not read PSD layers.");
        return nullptr;
    }
    const std::vector<PF_String> fullNames = reader.FullLayerNames();
    for (size_t i = 0; i < reader.fPSD->fLayers.size(); ++i) {
        const ytPSDLayer& record = reader.fPSD->fLayers[i];
        if (record.fSectionType != 0)
            continue;
        const PF_PsdLayerIdentifier identifier = IdentifierOf(reader, fullNames, static_cast<int>(i));
        auto* layer = new ImageLayer();
        layer->SetDoc(doc.get());
        doc->Root()->AddLayer(layer, true);
        layer->SetParent(nullptr);
        doc->DepthSort();
        layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
        PF_String source = path;
        source += "*";
        source += identifier.ToString();
        source += "*";
        layer->SetSourceImage(source.Buffer());
        layer->SetName(identifier.fName.Buffer());
        layer->SetBlendingMode(ZavoLayer::PSDToZavoBlendMode(PF_String(record.fBlendKey)));
    }
    return doc;
}

// A document of any kind the program reads; null with the reason when it does
// not load. Only the JSON-based extensions say that a file is JSON: any other
// file is read as a legacy text document.
std::unique_ptr<ZavoDoc> LoadDocument(const PF_Path& path, PF_String* error)
{
    std::unique_ptr<ZavoDoc> doc = NewSourceDocument();
    if (!PF_DocumentFormat::IsJSONBased(path.Buffer()))
        return doc->Load(path.Buffer(), error) ? std::move(doc) : nullptr;
    PF_Error* failure = nullptr;
    const bool loaded = doc->Load(path.Buffer(), false, false, &failure);
    std::unique_ptr<PF_Error> owned(failure);
    if (loaded && !doc->fLoadError)
        return doc;
    if (owned)
        *error = owned->Reason();
    return nullptr;
}

// The offset a child of `parent` takes from the groups around it: a particle
// layer's templates run in their own time.
int OffsetOfGroupsAround(const GroupLayer* parent)
{
    return parent && parent->LayerType() != LT_PARTICLE ? parent->TotalTimingOffset() : 0;
}

// A layer brought in keeps following a path brought with it; a path left
// behind goes with the source document, and the link to it would be read in
// freed memory when the document is saved.
void ForgetPathsLeftBehind(ZavoLayer& layer)
{
    layer.UpdateFollowingCurve();
    if (!layer.IsGroupType())
        return;
    auto& group = static_cast<GroupLayer&>(layer);
    for (int i = 0; i < group.CountLayers(); ++i)
        ForgetPathsLeftBehind(*group.Layer(i));
}

}  // namespace

// --- The run ---

void InsertLayerDlog::Run(ZavoWnd* window, InsertLayerOptions& options)
{
    PF_FileStream probe;
    if (probe.Open(options.path.Buffer(), "rb") != 0) {
        Alert(window, DialogText("/Windows/Main/LockedFile1=Could not open file."),
              DialogText("/Windows/Main/LockedFile2=Does another application have it locked?"), nullptr);
        return;
    }
    probe.Close();
    const bool psd = options.path.Type() == kPsdType;
    PF_String error;
    ZavoGlobals::AllowMissingMediaAlerts = true;
    const std::vector<std::unique_ptr<PF_CachedImage>> decoded =
        psd ? DecodePsdLayers(window, options.path) : std::vector<std::unique_ptr<PF_CachedImage>>();
    // A big document takes seconds to read: the window goes on meanwhile.
    std::unique_ptr<ZavoDoc> source;
    const auto read = [&] { source = LoadSource(options.path, &error); };
    if (window)
        window->ReadDocumentBehindProgress(options.path.Buffer(), read);
    else
        read();
    ZavoGlobals::AllowMissingMediaAlerts = false;
    if (!source) {
        Alert(window, DialogText("/Windows/Main/CantOpenFile1=Could not open file."),
              DialogText("/Windows/Main/CantOpenFile2=Error details:"), error.Buffer());
        return;
    }
    source->SetPath(options.path.Buffer());
    // Picking a layer inserts nothing and needs no document to insert into.
    if (window && !window->CurrentDocument() && !options.pick)
        window->OnFileNew();
    ZavoDoc* target = window ? window->CurrentDocument() : nullptr;
    if (!target && !options.pick)
        return;
    options.loaded = true;
    options.notPSD = !psd;
    const bool single = source->CountLayers() == 1;
    auto* dialog = new InsertLayerDlog(window, options, target, std::move(source));
    if (single && (options.mode == 0 || options.mode == 1)) {
        dialog->UpdateData(false);
        if (options.mode == 1 && dialog->fReferenceBox)
            dialog->fReferenceBox->SetValue(true, false, false);
        dialog->UpdateData(true);
        Tell(window, AppMessage::kCurrentLayerChanged);
        Tell(window, AppMessage::kRefreshPanels);
        delete dialog;
    } else {
        dialog->DoModal();  // the dialog goes with its window
    }
    if (target)
        target->SetCurFrame(target->CurrentFrame(), true, kMuteHonoured);
    Tell(window, AppMessage::kRedrawViews);
}

std::unique_ptr<ZavoDoc> InsertLayerDlog::LoadSource(const PF_Path& path, PF_String* error)
{
    return path.Type() == kPsdType ? LoadPsd(path, error) : LoadDocument(path, error);
}

// --- Construction ---

InsertLayerDlog::InsertLayerDlog(ZavoWnd* window, InsertLayerOptions& options, ZavoDoc* target,
                                 std::unique_ptr<ZavoDoc> source)
    : PF_Dialog(DialogText("/Dialogs/InsertLayer/Title=Insert Object"), window),
      fWindow(window),
      fOptions(options),
      fTarget(target),
      fSource(std::move(source))
{
    fWindowName = "InsertLayerDlog";
    fSource->SetCurFrame(1, true, kMuteHonoured);
    for (int i = fSource->CountLayers() - 1; i >= 0; --i) {
        fSource->Layer(i)->SetVisible(true);
        fEntries.push_back(fSource->Layer(i));
    }
    BuildControls();
}

InsertLayerDlog::~InsertLayerDlog() = default;

void InsertLayerDlog::BuildControls()
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->PushH(ALIGN_LEFT, 8);
    fList = new PF_ListView(kSelectionChanged, 256, kPreviewHeight, kFollow, PF_ScrollingView::kVerticalBar);
    fList->fEmptySelectionAllowed = false;
    column->AddChild(fList);
    fPreview = new LayerPreview;
    const double aspect = static_cast<double>(fSource->Width()) / std::max(1, fSource->Height());
    const long width = std::clamp(std::lround(aspect * kPreviewHeight), kPreviewMinWidth, kPreviewMaxWidth);
    fPreview->SetShape(static_cast<int>(width), kPreviewHeight);
    fPreview->fDoc = fSource.get();
    fPreview->fLayerOnWorker = true;  // a layer of the file may be of any weight
    column->AddChild(fPreview);
    column->Pop();
    if (fOptions.notPSD) {
        fReferenceBox =
            new PF_CheckBox(DialogText("/Dialogs/InsertLayer/ImportByReference=Import by reference"), 0, kFollow);
        column->AddChild(fReferenceBox);
    }
    if (FindSharedStyles()) {
        fUnlinkBox =
            new PF_CheckBox(DialogText("/Dialogs/InsertLayer/UnlinkSharedStyles=Unlink shared styles"), 0, kFollow);
        column->AddChild(fUnlinkBox);
    }
    column->PushH(ALIGN_RIGHT, 8);
    if (fOptions.multiple) {
        fUncheckAll = new PF_Button(DialogText("/Dialogs/InsertLayer/UncheckAll=Uncheck All"), kUncheckAll, 0, false,
                                    kFollow);
        column->AddChild(fUncheckAll);
        column->AddChild(
            new PF_Button(DialogText("/Dialogs/InsertLayer/CheckAll=Check All"), kCheckAll, 0, false, kFollow));
        fUncheckAll->Enable(false);
    }
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, kFollow);
    column->AddChild(fCancelButton);
    fOK = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, kFollow);
    fDefaultButton = fOK;
    column->AddChild(fOK);
    fOK->Enable(false);
    column->Pop();
    AddChild(column);
}

// Whether a source style shares its name with a target style; notes meanwhile
// whether any such pair differs.
bool InsertLayerDlog::FindSharedStyles()
{
    bool shared = false;
    for (int i = 0; fTarget && i < fSource->CountStyles(); ++i) {
        M_Style* style = fSource->Style(i);
        M_Style* namesake = fTarget->Style(style->fName.Buffer());
        if (!namesake)
            continue;
        shared = true;
        if (!style->ArePropertiesEqual(namesake))
            fStylesDiffer = true;
    }
    return shared;
}

PF_CheckBox* InsertLayerDlog::EntryBox(int entry) const
{
    return entry >= 0 && entry < static_cast<int>(fBoxes.size()) ? fBoxes[static_cast<size_t>(entry)] : nullptr;
}

// --- Data exchange ---

void InsertLayerDlog::UpdateData(bool fromControls)
{
    if (!fromControls) {
        FillList();
        return;
    }
    const std::vector<ZavoLayer*> chosen = ChosenLayers();
    if (fOptions.pick)
        Pick(chosen);
    else if (!chosen.empty())
        Insert(chosen);
}

void InsertLayerDlog::FillList()
{
    fBoxes.clear();
    while (fList->CountEntries() > 0)
        fList->RemoveEntry(0, false);
    const bool single = fEntries.size() == 1;
    for (ZavoLayer* layer : fEntries) {
        const PF_String label = ImageLayer::NameOf(*layer);
        auto* entry = new PF_ListEntry(fList, 0, 4, PF_Point(4, 2));
        if (fOptions.multiple) {
            auto* box = new PF_CheckBox(label.Buffer(), kEntryChecked, kFollow);
            box->SetValue(single, false, false);
            entry->AddChild(box);
            fBoxes.push_back(box);
        } else {
            entry->AddChild(new PF_StaticText(label.Buffer(), TEXT_LEFT, kFollow));
        }
        fList->AddEntry(entry);
    }
    fList->UpdateLayout();
    if (DialogWindow() && !fEntries.empty())
        ShowInPreview(fEntries.front());
    if (fReferenceBox)
        fReferenceBox->SetValue(false, false, false);
    if (fUnlinkBox)
        fUnlinkBox->SetValue(fStylesDiffer, false, false);
    if (single) {
        PF_Message checked(kEntryChecked);
        HandleMessage(&checked);
    }
    SetFocus(fList);
}

// OK needs a choice: a checked entry, or in single-choice mode the only
// layer or a selected entry.
void InsertLayerDlog::EnableChoice()
{
    const bool any = fOptions.multiple
                         ? std::any_of(fBoxes.begin(), fBoxes.end(), [](PF_CheckBox* box) { return box->Value(); })
                         : fEntries.size() == 1 || !fList->Selection().empty();
    fOK->Enable(any);
    if (fUncheckAll)
        fUncheckAll->Enable(any);
}

void InsertLayerDlog::HandleMessage(PF_Message* message)
{
    switch (message->fWhat) {
    case kCheckAll:
    case kUncheckAll:
        if (!fOptions.multiple)
            return;
        for (PF_CheckBox* box : fBoxes)
            box->SetValue(message->fWhat == kCheckAll, true, false);
        EnableChoice();
        return;
    case kEntryChecked:
        EnableChoice();
        return;
    case kSelectionChanged:
        if (fEntries.size() < 2) {
            ShowInPreview(fEntries.empty() ? nullptr : fEntries.front());
        } else if (!fList->Selection().empty()) {
            const size_t position = static_cast<size_t>(fList->Selection().front());
            if (position < fEntries.size())
                ShowInPreview(fEntries[position]);
        }
        if (!fOptions.multiple && (fEntries.size() < 2 || !fList->Selection().empty()))
            fOK->Enable(true);
        return;
    default:
        PF_Dialog::HandleMessage(message);
    }
}

void InsertLayerDlog::ShowInPreview(ZavoLayer* layer)
{
    fPreview->fLayer = layer;
    fPreview->Refresh();
}

std::vector<ZavoLayer*> InsertLayerDlog::ChosenLayers() const
{
    if (fEntries.size() == 1)
        return fEntries;
    std::vector<ZavoLayer*> chosen;
    if (fOptions.multiple) {
        for (size_t i = 0; i < fBoxes.size() && i < fEntries.size(); ++i)
            if (fBoxes[i]->Value())
                chosen.push_back(fEntries[i]);
        return chosen;
    }
    if (!fList->Selection().empty()) {
        const size_t position = static_cast<size_t>(fList->Selection().front());
        if (position < fEntries.size())
            chosen.push_back(fEntries[position]);
    }
    return chosen;
}

// The identifier is the part of the image layer's source between its "*"s.
void InsertLayerDlog::Pick(const std::vector<ZavoLayer*>& chosen)
{
    for (ZavoLayer* layer : chosen) {
        if (layer->LayerType() != kImageLayerType)
            continue;
        fOptions.result = static_cast<ImageLayer*>(layer)->fPSDLayerIdentifier;
        return;
    }
}

// The chosen layers keep their stacking order, all directly above the
// target's current layer, the lowest ending as the current layer.
void InsertLayerDlog::Insert(const std::vector<ZavoLayer*>& chosen)
{
    ZavoLayer* current = fTarget->SelLayer();
    if (!HasRoomFor(chosen, current)) {
        const PF_String why = PF_String::StringWithFormat(
            DialogText("/Dialogs/InsertLayer/NoRoomWhy=A document holds at most %d layers, nested at most %d "
                       "levels deep."),
            static_cast<int>(ZavoDocLimits::kMaxLayers), static_cast<int>(ZavoDocLimits::kMaxLayerDepth));
        Alert(fWindow, DialogText("/Dialogs/InsertLayer/NoRoom=The layers could not be inserted."), why.Buffer(),
              nullptr);
        return;
    }
    fTarget->PrepUndo(nullptr, current ? current->Parent() : nullptr, false);
    if (fUnlinkBox && fUnlinkBox->Value())
        UnlinkSourceStyles();
    CopyUsedStyles(chosen);
    const bool byReference = fReferenceBox && fReferenceBox->Value();
    // Once for all: the layers taken out meanwhile change no other layer's
    // frame, and a file of thousands of layers would hold the window for
    // minutes were the source evaluated again for each.
    fSource->SetCurFrame(0, true, kMuteHonoured);
    for (ZavoLayer* layer : chosen)
        InsertOne(layer, current, byReference);
    // Only once all are in: a layer may follow another one chosen with it.
    for (ZavoLayer* layer : chosen)
        ForgetPathsLeftBehind(*layer);
    if (DialogWindow()) {
        Tell(fWindow, AppMessage::kCurrentLayerChanged);
        Tell(fWindow, AppMessage::kRefreshPanels);
    }
}

// A document past its limits of layers or nesting would not reopen, nor save.
bool InsertLayerDlog::HasRoomFor(const std::vector<ZavoLayer*>& chosen, const ZavoLayer* current) const
{
    size_t count = 0, height = 0;
    for (const ZavoLayer* layer : chosen) {
        const ZavoDoc::LayerTreeShape shape = ZavoDoc::MeasureLayerTree(*layer);
        count += shape.count;
        height = std::max(height, shape.height);
    }
    return fTarget->HasRoomForLayers(count, height, current ? ZavoDoc::LevelOf(*current) : 1);
}

void InsertLayerDlog::UnlinkSourceStyles()
{
    for (int i = fSource->CountStyles() - 1; i >= 0; --i) {
        M_Style* style = fSource->Style(i);
        std::unique_ptr<PF_String> uuid(PF_App::UUID_String());
        if (!uuid)
            continue;
        const PF_String oldName = style->fName;
        style->fName = *uuid;
        fSource->RenameStyle(oldName.Buffer(), uuid->Buffer(), nullptr);
    }
    fSource->RelinkStyles(nullptr, false, false);
}

void InsertLayerDlog::CopyUsedStyles(const std::vector<ZavoLayer*>& chosen)
{
    for (int i = fSource->CountStyles() - 1; i >= 0; --i) {
        M_Style* style = fSource->Style(i);
        if (fTarget->Style(style->fName.Buffer()))
            continue;
        const bool used = std::any_of(chosen.begin(), chosen.end(),
                                      [&](ZavoLayer* layer) { return fSource->IsStyleUsed(style, layer); });
        if (used)
            fTarget->AddStyle(new M_Style(*style));
    }
}

void InsertLayerDlog::InsertOne(ZavoLayer* layer, ZavoLayer* current, bool byReference)
{
    fSource->Root()->RemoveLayer(layer, true);
    fSource->DepthSort();
    // Layers arriving late in the timeline show from the current frame on,
    // also in a group shifted in time.
    const int frame = fTarget->CurrentFrame();
    if (frame >= 2) {
        layer->fVisibility.SetValue(0, false);
        layer->fVisibility.SetValue(1, true);
        if (std::string(layer->CurrentAction()).empty()) {
            const int before = layer->TotalTimingOffset();
            const int localFrame = layer->CurFrame();
            const long long offset = 1LL - frame - OffsetOfGroupsAround(current ? current->Parent() : nullptr);
            layer->SetTimingOffset(static_cast<int>(std::clamp<long long>(offset, INT_MIN, INT_MAX)));
            // A file's offset may stand at the end of the int range.
            const long long evaluated = static_cast<long long>(localFrame) - before;
            layer->SetCurFrame(static_cast<int>(std::clamp<long long>(evaluated, INT_MIN, INT_MAX)), true,
                               kMuteHonoured);
        }
    }
    if (byReference) {
        ZavoLayerRef ref;
        ref.fDocPath = fSource->Path();
        ref.fLayerUUID = layer->UUID();
        layer->SetLayerRefInfo(ref);
        if (IsGroupKind(layer))
            ZavoLayer::MarkFullGroupAsReferenced(static_cast<GroupLayer*>(layer), static_cast<GroupLayer*>(layer),
                                                 false, fSource->Path().Buffer());
    }
    layer->fUUID = ZavoLayer::NewUUID();
    if (IsGroupKind(layer))
        static_cast<GroupLayer*>(layer)->ResetChildLayerUUIDs();
    if (GroupLayer* parent = current ? current->Parent() : nullptr) {
        parent->InsertLayer(layer, current, true, true);
    } else {
        layer->SetDoc(fTarget);
        fTarget->Root()->InsertLayer(layer, current, true, true);
        layer->SetParent(nullptr);
        fTarget->DepthSort();
    }
    // No bone layer held the layer in its file: its bone numbers name none here.
    BoneBindingNames::Forgotten().Rebind(*layer);
    fTarget->SetSelLayer(layer, false, true);
    fTarget->RelinkStyles(nullptr, false, false);
    fTarget->SetDirty();
}
