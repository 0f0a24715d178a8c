// MainLayer: whether Copy and Paste have something to work on, and pictures
// pasted or dropped, which become PNG files and new image layers.
#include "mainlayer.h"

#include "apptext.h"
#include "bonelayer.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "mainclipboard.h"
#include "meshlayer.h"
#include "modalprogressrun.h"
#include "pf_app.h"
#include "pf_baseimage.h"
#include "pf_dragdata.h"
#include "pf_imageio.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_smartalert.h"
#include "pf_textcontrol.h"
#include "switchlayer.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavownd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kImageKind = 3;

int gPasteboard = 0;  // the pasteboard the last paste-image message named

bool ClipboardHoldsImage()
{
    PFClipboardDataTypeInfo image;
    image.fType = kImageKind;
    return PF_App::GeneralClipboardContainsDataType(image);
}

int CountSelectedPoints(ZavoLayer* layer)
{
    if (!layer || layer->LayerType() != LT_VECTOR)
        return 0;
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    int count = 0;
    for (int i = 0; i < mesh->CountPoints(); ++i)
        count += mesh->Point(i)->fSelected ? 1 : 0;
    return count;
}

bool AnyBoneSelected(ZavoLayer* layer)
{
    if (!layer || !layer->IsBoneType())
        return false;
    return static_cast<BoneLayer*>(layer)->Skeleton()->SelectedBoneID() >= 0;
}

bool TimelineHasSelectedKeys(ZavoWnd* window)
{
    return window && window->fTimelineWnd && window->fTimelineWnd->CountSelectedKeys() > 0;
}

PF_String Preference(const char* key)
{
    return PF_App::gApp ? PF_App::gApp->fPrefs.GetString(key) : PF_String();
}

bool FolderExists(const PF_Path& path)
{
    struct stat info {};
    return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder of the user's own, readable by the user alone when it is made here.
// `made` tells whether it had to be made.
bool EnsurePrivateFolder(const PF_Path& path, bool* made)
{
    if (made)
        *made = false;
    if (FolderExists(path))
        return true;
    if (mkdir(path.Buffer(), 0700) != 0)
        return errno == EEXIST && FolderExists(path);
    if (made)
        *made = true;
    return true;
}

// In any case, as extensions are read everywhere else: "logo.PNG" is a PNG name.
bool EndsWithPng(const std::string& text)
{
    if (text.size() < 4)
        return false;
    std::string ending = text.substr(text.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == ".png";
}

// The file name a typed name gives: without its PNG extension, and with a
// slash, which would name a folder, written as a dash as in the day's date.
PF_String BaseNameOf(const PF_String& name)
{
    std::string text = name.Buffer();
    if (EndsWithPng(text))
        text.resize(text.size() - 4);
    std::replace(text.begin(), text.end(), '/', '-');
    return PF_String(text.c_str());
}

PF_Path Candidate(const PF_Path& folder, const PF_String& base, int n)
{
    PF_Path path = folder;
    std::string name = base.Buffer();
    if (n > 1)
        name += "_" + std::to_string(n);
    path.Append((name + ".png").c_str());
    return path;
}

// A link counts as an item even when what it names is gone: writing the
// picture there would make a file wherever the link points.
bool ItemAt(const PF_Path& path)
{
    struct stat info {};
    return lstat(path.Buffer(), &info) == 0;
}

}  // namespace

bool MainLayer::IsCopyable() const
{
    if (gFocusedTextControl)
        return true;
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    if (!layer)
        return false;
    if (ZavoGlobals::ActiveSelectionIsKeyframes && TimelineHasSelectedKeys(DocumentWindow()))
        return true;
    ZavoLayer* drawing = DrawingLayerOf(fDoc);
    return CountSelectedPoints(drawing) >= 2 || AnyBoneSelected(drawing);
}

bool MainLayer::IsPasteable() const
{
    if (gFocusedTextControl)
        return true;
    ZavoLayer* layer = fDoc ? fDoc->SelLayer() : nullptr;
    ZavoLayer* drawing = DrawingLayerOf(fDoc);
    if (!layer || !drawing)
        return false;
    ZavoWnd* window = DocumentWindow();
    if (fKeysOnClipboard && window && window->fTimelineWnd && window->fTimelineWnd->HasKeysOnClipboard())
        return true;
    if (ClipboardHoldsImage())
        return true;
    // Another instance's copy waits on the system clipboard.
    const bool points = !fPointClipboard.isEmpty() || MainClipboard::Holds(MainClipboard::kPointsType);
    if (layer->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(layer)->IsFBFLayer())
        return points;
    if (fDoc->CurrentFrame() != 0 && ZavoGlobals::DisableDrawingToolsNonZero)
        return false;
    if (drawing->LayerType() == LT_VECTOR)
        return points;
    return drawing->IsBoneType() && (!fBoneClipboard.isEmpty() || MainClipboard::Holds(MainClipboard::kBonesType));
}

void MainLayer::_OnMessagePasteImage(PF_Message* message)
{
    ZavoWnd* window = DocumentWindow();
    if (!fDoc || !window || !message)
        return;
    message->Get("clipboard", &gPasteboard);
    int result = 0;
    if (message->HasKey("path") && fPastePanelUp) {
        fChosenPastePath = message->GetString("path").Buffer();
        return;
    }
    if (message->HasKey("path")) {
        result = WritePendingImage(message->GetString("path").Buffer(), false);
    } else {
        // The picture is taken before the name is asked: the clipboard may
        // change while the question is up.
        result = TakePendingImage(gPasteboard);
        if (result == 0)
            result = PasteImageAskingTheName();
        fPendingPasteImage.reset();
    }
    if (result == 0)
        return;
    const char* text = result == -7   ? "/Windows/MainLayer/PasteErrorWriteFailed=Error: The image could not be pasted because an error occurred writing the data to disk"
                       : result == -9 ? "/Windows/MainLayer/PasteErrorReadFailed=Error: The image could not be pasted because an error occurred reading the data"
                       : result == -4 ? "/Windows/MainLayer/PasteErrorNoImageData=Error: The image could not be pasted because the required data was not found."
                                      : "/Windows/MainLayer/PasteErrorUnspecified=Error: The image could not be pasted because an error occurred.";
    PF_SmartAlert::QuickAlert(window, AppText(text), 1, nullptr, nullptr, nullptr);
}

// Asks for the name unless the settings give one, then pastes the taken
// picture; a cancelled question pastes nothing and reports nothing.
int MainLayer::PasteImageAskingTheName()
{
    PF_String name;
    const PF_String location = Preference("ImagePasteSaveLocation");
    bool defaultName = false;
    PF_App::gApp && PF_App::gApp->fPrefs.Get("PasteImageWithDefaultName", &defaultName);
    if (!defaultName && location != "Prompt") {
        // The documents are held while the name is asked: a tab chosen or
        // closed meanwhile waits, or the picture would go into another
        // document, or into freed memory.
        const int named = RunHoldingDocuments([this, &name] {
            do {
                if (!PF_SmartAlert::DoTextEntryAlert(
                        DocumentWindow(), AppText("/Windows/MainLayer/WhatWouldYouLikeToNameThisImage=What would you like to name this image?"),
                        name, false, nullptr))
                    return 0;
            } while (name.IsEmpty());
            return 1;
        });
        if (named == 0)
            return 0;
    }
    return PasteImageNamed(BaseNameOf(name), location);
}

PF_String MainLayer::DefaultImageBaseName() const
{
    std::string base = AppText("/Windows/MainLayer/Image=Image");
    std::string date = PF_App::DateTimeString(1, 0).Buffer();
    std::replace(date.begin(), date.end(), '/', '-');
    base += "_" + date;
    if (!fDoc->Path().IsEmpty())
        base += std::string("_") + fDoc->Name().Buffer();
    return PF_String(base.c_str());
}

// The folder the location setting names; empty when it names none or the
// folder cannot be had. `library` tells that it is the library's.
PF_Path MainLayer::PastedImageFolder(const PF_String& location, bool* library)
{
    *library = false;
    const PF_Path editable = ZavoGlobals::EditableFilesDir;
    if (location == "SharedResources" && FolderExists(editable)) {
        PF_Path folder = editable;
        folder.Append("Shared Resources");
        return EnsurePrivateFolder(folder, nullptr) ? folder : PF_Path();
    }
    if (location == "ProjectFolder" && !fDoc->Path().IsEmpty() && FolderExists(fDoc->Path().Parent())) {
        PF_Path folder = fDoc->Path().Parent();
        folder.Append(AppText("/Layers/ZavoLayer/Images=Images"));
        return EnsurePrivateFolder(folder, nullptr) ? folder : fDoc->Path().Parent();
    }
    if (location == "LibraryPastedImages" && FolderExists(editable)) {
        PF_Path folder = editable;
        folder.Append("Library");
        bool made = false;
        if (!EnsurePrivateFolder(folder, nullptr))
            return PF_Path();
        folder.Append(AppText("/Windows/MainLayer/PastedImages=Pasted Images"));
        if (!EnsurePrivateFolder(folder, &made))
            return PF_Path();
        ZavoWnd* window = DocumentWindow();
        if (made && window && window->fLibraryView)
            window->fLibraryView->DidModifyPath(folder.Parent().Buffer());
        *library = true;
        return folder;
    }
    if (location == "CustomFolder") {
        const PF_Path folder = Preference("PastedImagesFolderPath");
        return FolderExists(folder) ? folder : PF_Path();
    }
    return PF_Path();
}

int MainLayer::PasteImageNamed(const PF_String& name, const PF_String& location)
{
    const PF_String base = name.IsEmpty() ? DefaultImageBaseName() : name;
    bool library = false;
    const PF_Path folder = location == "Prompt" ? PF_Path() : PastedImageFolder(location, &library);
    if (!folder.IsEmpty()) {
        PF_Path path = Candidate(folder, base, 1);
        for (int n = 2; ItemAt(path); ++n)
            path = Candidate(folder, base, n);
        return WritePendingImage(path.Buffer(), library);
    }
    // The panel answers with a message that carries only the path. The
    // documents are held while it is up, so that the picture taken goes into
    // the document it was pasted in; it is written once they are let go, as
    // the import it makes waits for them.
    std::string fileName = base.Buffer();
    if (!EndsWithPng(fileName))
        fileName += ".png";
    fChosenPastePath.reset();
    fPastePanelUp = true;
    (void)RunHoldingDocuments([this, &fileName] {
        PF_App::SaveFileDialog(Window(), AppText("/Windows/MainLayer/SaveImageWhere=Save image where?"), this,
                               MainCommand::kPasteImage, fileName.c_str(), nullptr);
        return 0;
    });
    fPastePanelUp = false;
    const std::optional<std::string> chosen = std::exchange(fChosenPastePath, std::nullopt);
    return chosen ? WritePendingImage(chosen->c_str(), false) : 0;
}

// A pasteboard without a picture is reported (-4), as is one whose picture
// cannot be read (-9).
int MainLayer::TakePendingImage(int pasteboard)
{
    PFClipboardDataTypeInfo image;
    image.fType = kImageKind;
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(pasteboard, image, nullptr));
    if (!data)
        return -4;
    if (!data->fFirst.fData)
        return -9;
    fPendingPasteImage.reset(static_cast<PF_BaseImage*>(data->fFirst.fData));
    data->fFirst.fData = nullptr;
    return 0;
}

int MainLayer::WritePendingImage(const char* path, bool notifyLibrary)
{
    if (!fPendingPasteImage)
        return NewImageLayerFromClipboard(path, notifyLibrary, 0);
    const std::shared_ptr<PF_BaseImage> image = std::move(fPendingPasteImage);
    return SaveAndImport(path, image.get(), notifyLibrary);
}

int MainLayer::NewImageLayerFromClipboard(const char* path, bool notifyLibrary, int pasteboard)
{
    if (!fDoc || !DocumentWindow())
        return -4;
    if (!path || !*path)
        return -3;
    PFClipboardDataTypeInfo image;
    image.fType = kImageKind;
    std::unique_ptr<PF_DragData> data(PF_App::GetDataFromClipboardForType(pasteboard, image, nullptr));
    // A pasteboard without a picture is reported, not taken for a paste.
    if (!data)
        return -4;
    if (!data->fFirst.fData)
        return -9;
    return SaveAndImport(path, static_cast<PF_BaseImage*>(data->fFirst.fData), notifyLibrary);
}

int MainLayer::SaveAndImport(const char* path, PF_BaseImage* image, bool notifyLibrary)
{
    ZavoWnd* window = DocumentWindow();
    // A big picture takes seconds to encode: the window waits behind a
    // progress dialog meanwhile. The floating tabs stay usable then: the
    // documents are held until the picture's layer is in the document it was
    // pasted in, and what was asked for meanwhile follows.
    const int saved = window->AskHoldingDocuments([window, path, image] {
        return ModalProgressRun::RunWriteBehindDialog(window, AppText("/Windows/MainLayer/PastingImage=Pasting Image"),
                                                      path, [path, image] { return PF_ImageIo::SaveImage(path, image); });
    });
    if (saved == PF_ImageIo::kOK) {
        PF_Message import(MainCommand::kImportImage);
        import.Set("path", path);
        window->HandleMessage(&import);
        if (notifyLibrary && window->fLibraryView)
            window->fLibraryView->DidModifyPath(PF_Path(path).Parent().Buffer());
    }
    window->OpenDeferredFiles();
    return saved == PF_ImageIo::kOK ? 0 : -7;
}
