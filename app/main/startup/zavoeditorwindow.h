#pragma once
#include "pf_string.h"
#include "pf_stringlist.h"

class PF_Wnd;

// What the start-up sequence asks of the editor's main window: autosave
// recovery, the start-up document, the autosave timer, the panels and the
// welcome window. The document window answers these once it exists; until
// then the program's plain main window has no documents, and tests record.
class ZavoEditorWindow {
public:
    static constexpr int kMaxDocuments = 64;  // open at once

    virtual ~ZavoEditorWindow() = default;

    virtual PF_Wnd* Window() = 0;
    // The files autosave left behind, in recovery order.
    virtual PF_StringList AutosaveFiles() = 0;
    // Removes them; with `keepBackups` each goes into the "Backups" folder,
    // which drops what is older than thirty days first.
    virtual void DeleteAutosaves(bool keepBackups) = 0;
    // Moves only these of them into the "Backups" folder.
    virtual void BackUpAutosaves(const PF_StringList& files) = 0;
    // File Open; with `reopen`, a document already open under the path opens again.
    virtual void OpenFile(const char* path, bool reopen) = 0;
    virtual void NewFile() = 0;
    virtual bool HasCurrentDocument() = 0;
    virtual int DocumentCount() const = 0;
    // The current document loses its path and takes `name`; a recovered one is
    // also marked modified now, and keeps the path of the document its
    // autosave was taken from, with that file's name, while its folder exists.
    virtual void RenameCurrentDocument(const char* name, bool recovered) = 0;
    // A copy of `autosave`, just recovered into the current document, becomes
    // that document's own autosave until its next autosave or save replaces
    // it: an editor killed before then leaves the work to be offered again.
    virtual void KeepRecoveredAutosave(const char* autosave) = 0;
    // The current document shows its frame 0 in every view.
    virtual void ShowCurrentDocumentFromStart() = 0;
    virtual PF_String UntitledDocumentName() = 0;
    virtual void CountUntitledDocument() = 0;
    virtual void StartAutosaveTimer() = 0;
    // A panel command, to the window or to its main layer; "no_tab_restore" set when asked.
    virtual void SendPanelCommand(int command, bool toMainLayer, bool noTabRestore) = 0;
    virtual void ShowWelcomeWindow() = 0;
};
