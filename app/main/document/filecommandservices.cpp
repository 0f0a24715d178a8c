/*
 * Carries out import and export commands through whichever panel or window is there to do the
 * work. The layers and actions panels are looked up in the document window's slots on every call,
 * so opening or closing one changes the route of the next command. Without the layers panel, image
 * and audio files become layers of the current document directly, while a sequence or action
 * import goes on as a message. Exporter windows are made on demand and remembered in slots of the
 * document window.
 */
#include "filecommandservices.h"

#include "actionwnd.h"
#include "audiolayer.h"
#include "batchexportwnd.h"
#include "exporterwnd.h"
#include "grouplayer.h"
#include "inprocessbatchexport.h"
#include "inprocessexporter.h"
#include "layerwnd.h"
#include "pf_app.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "rendererlauncher.h"
#include "imagelayer.h"
#include "insertlayerdlog.h"
#include "pf_message.h"
#include "pf_screen.h"
#include "pf_stringlist.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavorenderoptions.h"
#include "zavownd.h"

#include <memory>

namespace {

// The command a later window or dialog carries out, handed to the sink.
void PassOn(ZavoWnd* window, int what, const char* path)
{
    PF_Message message(what);
    if (path)
        message.Set("path", path);
    window->PassToPanels(&message);
}

}  // namespace

void FileCommandServices::LaunchRenderer(ZavoWnd*, ZavoDoc* doc, const ZavoRenderOptions& options)
{
    // The launcher holds bare pointers, so this copy has to live until Launch returns.
    ZavoRenderOptions copy(options);
    RendererLauncher launcher;
    launcher.fDoc = doc;
    launcher.fOptions = &copy;
    launcher.fPrefs = PF_App::gApp ? &PF_App::gApp->fPrefs : nullptr;
    launcher.Launch();
}

// The layers panel makes the layer (and asks about a layered file); without
// it, a plain image layer at the top of the document.
void FileCommandServices::NewImageLayer(ZavoWnd* window, const char* path, int* psdChoice)
{
    // The cast gives null for an empty slot and for a panel of another type alike; both take the
    // plain route below, which leaves psdChoice untouched.
    if (auto* layers = dynamic_cast<LayerWnd*>(window->fLayerWnd)) {
        layers->NewImageLayer(path, psdChoice);
        return;
    }
    ZavoDoc* doc = window->CurrentDocument();
    if (!doc)
        return;
    auto* layer = new ImageLayer();
    layer->SetDoc(doc);
    doc->Root()->AddLayer(layer, true);
    doc->DepthSort();
    layer->SetCurFrame(doc->CurrentFrame(), false, kMuteHonoured);
    const std::unique_ptr<PF_CachedImage> picture = window->DecodePicture(*layer, path);
    layer->SetSourceImage(path);
    layer->SetName(PF_Path(path).Name().Buffer());
    layer->SetScaleCompensation(ZavoGlobals::ScaleCompensation);
    doc->SetSelLayer(layer, false, true);
}

// The layers panel makes the sound layer; without it, one at the top of the
// document. A file without sound makes none.
void FileCommandServices::NewAudioLayer(ZavoWnd* window, const char* path)
{
    if (auto* layers = dynamic_cast<LayerWnd*>(window->fLayerWnd)) {
        PF_Message audio(LayerCommand::kNewAudioLayer);
        audio.Set("path", path);
        layers->HandleMessage(&audio);
        return;
    }
    ZavoDoc* doc = window->CurrentDocument();
    if (!doc)
        return;
    // Owned here until the document takes it: a nonzero result from SetAudioFile returns early and
    // deletes the layer, leaving the document unchanged.
    auto layer = std::make_unique<AudioLayer>();
    layer->SetName(PF_Path(path).Name().Buffer());
    const auto decode = [window](const char* file, bool reversed) { return window->DecodeSound(file, reversed); };
    if (layer->SetAudioFile(path, false, false, nullptr, decode) != 0)
        return;
    doc->AddLayer(layer.release());
}

void FileCommandServices::ImportImageSequence(ZavoWnd* window)
{
    if (auto* layers = dynamic_cast<LayerWnd*>(window->fLayerWnd)) {
        PF_Message sequence(LayerCommand::kNewImageSequence);
        layers->HandleMessage(&sequence);
        return;
    }
    PassOn(window, LayerCommand::kNewImageSequence, nullptr);
}

void FileCommandServices::InsertLayers(ZavoWnd* window, const InsertLayerOptions& options)
{
    // The dialog gets a copy, so the caller's options stay as they were, out fields included.
    InsertLayerOptions run(options);
    InsertLayerDlog::Run(window, run);
}

void FileCommandServices::ImportActions(ZavoWnd* window, PF_Message* message)
{
    if (auto* actions = dynamic_cast<ActionWnd*>(window->fActionWnd))
        actions->HandleMessage(message);
    else
        window->PassToPanels(message);
}

PF_Rect FileCommandServices::ExporterWindowFrame(const PF_Rect& usableArea)
{
    // Edges are inclusive, hence the + 1. A usable area of (0, 25, 1439, 899) is 1440 by 875, so
    // dx = 720 - 200 = 520, dy = 437 - 150 = 287 and the frame is (520, 287, 919, 586). An area
    // narrower than 400 or lower than 300 gives a negative offset.
    const int width = usableArea.right - usableArea.left + 1, height = usableArea.bottom - usableArea.top + 1;
    const int dx = width / 2 - 200, dy = height / 2 - 150;
    return PF_Rect(dx, dy, 399 + dx, 299 + dy);
}

// The exporter's window sits in the middle of the first screen, made once and
// shown again, and so is the batch exporter's.
void FileCommandServices::ShowExporterWindow(ZavoWnd* window, bool batch, const char* path)
{
    PFScreenInfo screen;
    // Stays at the origin when the screen cannot be read.
    PF_Rect frame(0, 0, 399, 299);
    if (PF_Screen::ScreenInfoAtIndex(0, &screen))
        frame = ExporterWindowFrame(screen.visibleFrame);
    if (batch) {
        // The record gets the slot's address so that it can null it when the window closes; the
        // next call then makes a new window instead of using a deleted one.
        if (!window->fBatchExportWnd)
            window->fBatchExportWnd =
                new InProcessBatchExport(new BatchExportWnd(frame, window, false), &window->fBatchExportWnd);
        BatchExportWnd* batchWindow = static_cast<InProcessBatchExport*>(window->fBatchExportWnd)->Window();
        batchWindow->Show();
        if (path && *path) {
            PF_StringList paths;
            paths.Add(path);
            batchWindow->OnFileDrop(paths, PF_Point(8, 8), 0);
        }
        return;
    }
    if (!window->fExporterWnd) {
        auto* exporter = new ExporterWnd(frame, window, false);
        window->fExporterWnd = new InProcessExporter(exporter, &window->fExporterWnd);
    }
    // The unchecked cast relies on this slot holding nothing but an InProcessExporter.
    ExporterWnd* exporter = static_cast<InProcessExporter*>(window->fExporterWnd)->Window();
    exporter->Show();
    if (path && *path) {
        PF_StringList paths;
        paths.Add(path);
        exporter->OnFileDrop(paths, PF_Point(8, 8), 0);
    }
}
