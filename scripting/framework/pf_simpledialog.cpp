#include "pf_simpledialog.h"

#include "bindingruntime.h"
#include "pf_alert.h"
#include "pf_button.h"
#include "pf_layoutview.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "scriptlock.h"
#include "scripttimelimit.h"
#include "scriptwatch.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

int PF_SimpleDialog::gSimpleDialogCount = 0;

namespace {

constexpr int kSpacing = 8;
constexpr int kButtonWidth = 64;
constexpr float kValueLimit = 1000000.0f;

// Names only ever grow, so no new dialog takes the global of a live one.
std::atomic<int> gDialogsMade {0};

// A table that cannot be walked fails before the dialog is made, and one that
// fails half-way takes the dialog with it: no script could reach or delete it.
const char* const kSimpleDialogChunk = R"lua(
function PF.GUI.SimpleDialog(title, subClass)
	local nextField, fields, first = pairs(subClass)
	local dialog = PF.GUI.PF_SimpleDialog:new(title)
	local copied, problem = pcall(function()
		for key, value in nextField, fields, first do
			dialog[key] = value
		end
	end)
	if not copied then
		PF.GUI.PF_SimpleDialog.delete(dialog)
		error(problem, 0)
	end
	PF.GUI.SimpleDialogRegister(dialog)
	return dialog
end
)lua";

// The number a field's text begins with, as the field reads it; 0 without one.
float FieldNumber(PF_TextControl* field)
{
    const char* text = field->Value();
    const float value =
        text ? PF_NumberText::ReadTypedFloat(text, PF_NumberText::Digits::kAlsoHexadecimal).value_or(0.0f) : 0.0f;
    return std::clamp(value, -kValueLimit, kValueLimit);
}

// Whether a dialog shown through a pop-up button among `view` and its
// children runs one of its calls: deleting the view would delete it too.
bool HoldsRunningPopupDialog(const PF_View* view)
{
    if (auto* popup = dynamic_cast<const PF_PopupDialog*>(view)) {
        if (auto* dialog = dynamic_cast<const PF_SimpleDialog*>(popup->Dialog()); dialog && dialog->IsRunning())
            return true;
    }
    for (const PF_View* child : view->Children()) {
        if (HoldsRunningPopupDialog(child))
            return true;
    }
    return false;
}

int RegisterDialog(lua_State* state)
{
    tolua_Error error;
    auto* dialog = static_cast<PF_SimpleDialog*>(tolua_toobject(state, 1, "PF_SimpleDialog", &error));
    if (!dialog)
        tolua_error(state, "#ferror in function 'SimpleDialogRegister'.", &error);
    dialog->Register(state, 1);
    return 0;
}

}  // namespace

void PF_SimpleDialog::ForgetScriptReferences(PF_View* view)
{
    for (PF_View* child : view->Children())
        ForgetScriptReferences(child);
    PF_Lua::ReleaseObjectInAllHosts(view, sizeof(PF_View));
    if (auto* popup = dynamic_cast<PF_PopupMenu*>(view); popup && popup->Menu())
        PF_Lua::ReleaseObjectInAllHosts(popup->Menu(), sizeof(PF_Menu));
}

PF_SimpleDialog::PF_SimpleDialog(const char* title)
    : PF_Dialog(title, nullptr),
      fGlobalName(("PF_SimpleDialog" + std::to_string(++gDialogsMade)).c_str()),
      fLayout(new PF_LayoutView(1, kSpacing, PF_Point(kSpacing, kSpacing), FOLLOW_LEFT | FOLLOW_TOP))
{
    ++gSimpleDialogCount;
    AddChild(fLayout);
}

// A dialog that goes with a pop-up that owned it leaves no script value
// pointing at it or at its controls, registered or not.
PF_SimpleDialog::~PF_SimpleDialog()
{
    if (fHost && PF_Lua::HostOf(fState) == fHost) {
        ScriptLock lock;
        lua_pushnil(fState);
        lua_setglobal(fState, fGlobalName.Buffer());
    }
    PF_Lua::ReleaseObjectInAllHosts(this, sizeof(PF_SimpleDialog));
    ForgetScriptReferences(fLayout);
    --gSimpleDialogCount;
}

void PF_SimpleDialog::Register(lua_State* state, int index)
{
    fHost = PF_Lua::HostOf(state);
    fState = fHost ? state : nullptr;
    if (!fHost)
        return;
    ScriptLock lock;
    lua_pushvalue(state, index);
    lua_setglobal(state, fGlobalName.Buffer());
}

bool PF_SimpleDialog::PrepareCall(const char* method)
{
    return fHost && PF_Lua::HostOf(fState) == fHost && fHost->PrepareToCallObject(fGlobalName.Buffer(), method) == 0;
}

// The script hears every message first; its own controls' messages stop
// there. A dialog without a script passes its messages on all the same, so
// its OK and Cancel still work.
void PF_SimpleDialog::HandleMessage(PF_Message* message)
{
    if (!message || message->fWhat == 0)
        return;
    const InUse inUse(*this);
    if (PrepareCall("HandleMessage")) {
        fHost->PushNumberArg(message->fWhat);
        CompleteWatchedCall();
    }
    if (message->fWhat >= kScriptMessageFirst && message->fWhat <= kScriptMessageLast)
        return;
    PF_Dialog::HandleMessage(message);
}

void PF_SimpleDialog::AddButtonRow()
{
    fLayout->Push(0, ALIGN_RIGHT, kSpacing, PF_Point(0, 0));
    auto* cancel = new PF_Button(PF_AlertString("/Strings/Cancel=Cancel"), kCancel, kButtonWidth, false,
                                 FOLLOW_LEFT | FOLLOW_TOP);
    fLayout->AddChild(cancel);
    auto* ok = new PF_Button(PF_AlertString("/Strings/OK=OK"), kOK, kButtonWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
    fLayout->AddChild(ok);
    fLayout->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
}

int PF_SimpleDialog::DoModal()
{
    if (ScriptTimeLimit::RefusesDialog("DoModal"))
        return kCancel;
    // Asked for again while it is up (from its own handler), the dialog would
    // run a second time over itself and lose its window: that ask is cancelled.
    if (IsShownOrShowing())
        return kCancel;
    const InUse inUse(*this);
    if (!fDefaultButton)  // shown before: it has its buttons
        AddButtonRow();
    TakeKeyWindowAsOwner();
    DoLayout();
    return PF_Dialog::DoModal();
}

void PF_SimpleDialog::DoModeless(bool validateOnClose)
{
    if (IsShownOrShowing())
        return;  // up already, or on its way
    if (ScriptTimeLimit::RefusesDialog("DoModeless"))
        return;
    TakeKeyWindowAsOwner();
    DoLayout();
    PF_Dialog::DoModeless(validateOnClose);
}

// A script keeps its dialog from one show to the next, and the window that
// was in front when it was made may have closed since: the owner is the
// window in front as the dialog shows.
void PF_SimpleDialog::TakeKeyWindowAsOwner()
{
    SetOwnerOfDialog(PF_Wnd::KeyWindow());
}

void PF_SimpleDialog::UpdateData(bool save)
{
    const InUse inUse(*this);
    if (PrepareCall(save ? "OnOK" : "UpdateWidgets"))
        CompleteWatchedCall();
}

bool PF_SimpleDialog::ValidateData()
{
    const InUse inUse(*this);
    bool valid = true;
    if (PrepareCall("OnValidate"))
        CompleteWatchedCall(&valid);
    return valid;
}

// A modeless dialog's handlers run from the event loop, after the script's
// call has returned: they run under a watch of their own, as the script's
// calls do. Inside a call, the call's watch serves.
void PF_SimpleDialog::CompleteWatchedCall(bool* result)
{
    const ScriptWatch watch(fState);
    if (result)
        fHost->CompleteCall(result);
    else
        fHost->CompleteCall();
}

int PF_SimpleDialog::DeleteFromScript(lua_State* state)
{
    if (lua_isnoneornil(state, 1))
        return 0;  // no object: nothing to delete
    tolua_Error error;
    auto* dialog = static_cast<PF_SimpleDialog*>(tolua_toself(state, "PF_SimpleDialog", &error));
    if (!dialog)
        tolua_error(state, "#ferror in function 'delete'.", &error);
    if (dialog->IsRunning())
        return luaL_error(state, "error in function 'delete': the dialog is running");
    if (dialog->ShowsOffThisThread())
        return luaL_error(state, "error in function 'delete': the dialog shows on the main thread");
    if (!tolua_takedeletable(state, dialog, "PF_SimpleDialog"))
        return luaL_error(state, "error in function 'delete': the object is not the script's own");
    tolua_releaserange(state, dialog, sizeof(*dialog));
    delete dialog;
    return 0;
}

bool PF_SimpleDialog::IsRunning() const
{
    return fInUse > 0 || HoldsRunningPopupDialog(fLayout);
}

// Its window belongs to the main thread, which alone may close it.
bool PF_SimpleDialog::ShowsOffThisThread() const
{
    return IsAttached() && !PF_MainThreadHandoff::IsMainThread();
}

bool PF_SimpleDialog::KeptFromCollector(const PF_SimpleDialog* dialog)
{
    return dialog->IsRunning() || dialog->ShowsOffThisThread();
}

bool PF_SimpleDialog::Validate(PF_TextControl* field, float minimum, float maximum)
{
    if (!field)
        return true;
    const float value = FieldNumber(field);
    if (minimum > value) {
        field->SetValue(minimum, true, true);
        return false;
    }
    if (value > maximum) {
        field->SetValue(maximum, true, true);
        return false;
    }
    return true;
}

void PF_RegisterSimpleDialog(lua_State* state)
{
    ScriptLock lock;
    const int top = lua_gettop(state);
    lua_getglobal(state, "PF");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "GUI");
        if (lua_istable(state, -1)) {
            lua_pushcfunction(state, RegisterDialog);
            lua_setfield(state, -2, "SimpleDialogRegister");
        }
    }
    lua_settop(state, top);
    // A chunk that fails leaves SimpleDialog undefined; the rest works.
    if (luaL_loadbuffer(state, kSimpleDialogChunk, std::strlen(kSimpleDialogChunk), "tolua: embedded Lua code") == LUA_OK)
        lua_pcall(state, 0, 0, 0);
    lua_settop(state, top);
}
