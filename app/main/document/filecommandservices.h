#pragma once
#include "pf_path.h"    // held by value
#include "pf_string.h"  // held by value
#include "pf_rect.h"    // returned by value

class PF_Message;
class ZavoDoc;
class ZavoWnd;
struct ZavoRenderOptions;

// What the insert-layer dialog is given for one file of a document object import.
struct InsertLayerOptions {
    PF_Path path;
    // 0 inserts a file's only layer without asking, 1 does so by reference;
    // any other value always shows the dialog.
    int mode = 2;
    bool pick = false;     // choose one PSD layer as an image source; insert nothing
    bool multiple = true;  // layers are chosen with check boxes
    bool loaded = false;   // out: the file was loaded
    bool notPSD = false;   // out: the file is not a PSD file
    PF_String result;      // out, pick mode: the chosen PSD layer's identifier text
};

// What the File menu's export and import commands ask of the windows and
// dialogs that are built elsewhere: the renderer process, the layers panel's
// layer creation, the insert-layer dialog, the actions panel and the
// in-process exporter windows. The defaults do what
// the program can do without those; until they exist, the rest goes to the
// document window's command sink as the command it stands for. Tests record
// the calls by deriving. Main thread.
class FileCommandServices {
public:
    virtual ~FileCommandServices() = default;

    // Renders the document in a second process from a saved copy of it.
    virtual void LaunchRenderer(ZavoWnd* window, ZavoDoc* doc, const ZavoRenderOptions& options);
    // An image or movie layer from the file; `psdChoice` (may be null) holds
    // the PSD answer shared by the files of one import.
    virtual void NewImageLayer(ZavoWnd* window, const char* path, int* psdChoice);
    // The layers panel's audio layer and image sequence import with its own
    // panel (its messages LayerCommand::kNewAudioLayer and kNewImageSequence).
    virtual void NewAudioLayer(ZavoWnd* window, const char* path);
    virtual void ImportImageSequence(ZavoWnd* window);
    // Runs the insert-layer dialog for one file; returns after it closed.
    virtual void InsertLayers(ZavoWnd* window, const InsertLayerOptions& options);
    // The actions panel imports the action documents the message names.
    virtual void ImportActions(ZavoWnd* window, PF_Message* message);
    // The exporter's or batch exporter's window of this process: shown, and
    // given the path as a drop when it is not empty.
    virtual void ShowExporterWindow(ZavoWnd* window, bool batch, const char* path);
    // Where that window opens: 400 by 300, moved by half the usable area's
    // width and height less half its own; the area's own corner is not added.
    static PF_Rect ExporterWindowFrame(const PF_Rect& usableArea);
};
