#pragma once
#include "pf_dialog.h"
#include "pf_string.h"

struct lua_State;
class PF_LayoutView;
class PF_Lua;
class PF_TextControl;

// A dialog that a script builds from the framework's controls and whose
// behaviour is a script table, reached through a global named after the
// dialog: its "HandleMessage" hears the dialog's messages, "UpdateWidgets"
// fills the controls as the dialog shows, "OnValidate" may refuse an OK and
// "OnOK" takes the accepted values. A missing method is not called. The
// script owns the dialog: it lives until the script deletes it (or hands it
// to the collector); closing its window does not free it.
class PF_SimpleDialog : public PF_Dialog {
public:
    // Messages from -40000 to -30000 are the scripts' own controls': the
    // script hears them and nobody else.
    static constexpr int kScriptMessageFirst = -40000;
    static constexpr int kScriptMessageLast = -30000;

    explicit PF_SimpleDialog(const char* title);
    ~PF_SimpleDialog() override;

    void HandleMessage(PF_Message* message) override;
    bool HasOwner() override { return true; }
    // Adds a row of Cancel and OK (the default) and runs the dialog modally;
    // the end code. A dialog already showing (modally, modeless or as a
    // pop-up) does not show again: another window would take it from under
    // the first. Cancel then.
    int DoModal() override;
    void DoModeless(bool validateOnClose) override;  // nothing while it shows
    void UpdateData(bool save) override;
    bool ValidateData() override;

    // Binds the dialog to the script state's host and makes the dialog's
    // script value (at `index`) the global the dialog is called through.
    // Without a host of that state the dialog stays unbound.
    void Register(lua_State* state, int index);
    // Keeps a number field within [minimum, maximum]: false (and the field
    // set to the bound it passed) when it was outside.
    bool Validate(PF_TextControl* field, float minimum, float maximum);

    // The script's delete: refused while the dialog, or one it holds through a
    // pop-up button, runs modally or is inside one of its calls, which would
    // go on in a freed dialog.
    static int DeleteFromScript(lua_State* state);
    bool IsRunning() const;
    // What the script's delete refuses its collector leaves whole: a script
    // reaching the collector from the dialog's own handler, or a collection
    // on a worker, would free a dialog still in use.
    static bool KeptFromCollector(const PF_SimpleDialog* dialog);

    // Scripts hold plain references to the controls they made and to the menus
    // of their pop-ups: before native code deletes `view`, this makes every
    // script value of it and of the views inside it a deleted object, so that
    // a script still using one gets a script error instead of freed memory.
    static void ForgetScriptReferences(PF_View* view);

    PF_LayoutView* GetLayout() const { return fLayout; }
    const PF_String& GlobalName() const { return fGlobalName; }

    // The number of script dialogs alive.
    static int gSimpleDialogCount;

private:
    bool ShowsOffThisThread() const;
    void TakeKeyWindowAsOwner();
    void AddButtonRow();  // Cancel and OK, right-aligned under the script's controls
    // Calls the table's method with the dialog; false when it has none.
    bool PrepareCall(const char* method);
    // Completes the prepared call, with its result into `result` when given.
    void CompleteWatchedCall(bool* result = nullptr);

    // Counts the runs and calls going on in the dialog while it lives.
    class InUse {
    public:
        explicit InUse(PF_SimpleDialog& dialog) : fDepth(dialog.fInUse) { ++fDepth; }
        ~InUse() { --fDepth; }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

    private:
        int& fDepth;
    };

    int fInUse = 0;
    PF_Lua* fHost = nullptr;         // not owned; null while unbound
    lua_State* fState = nullptr;     // the host's state, to check the host is still alive
    PF_String fGlobalName;
    PF_LayoutView* fLayout;          // the dialog's one top-level view
};

// Registers PF.GUI.SimpleDialogRegister and defines PF.GUI.SimpleDialog(title,
// table): a dialog with the table's fields, registered.
void PF_RegisterSimpleDialog(lua_State* state);
