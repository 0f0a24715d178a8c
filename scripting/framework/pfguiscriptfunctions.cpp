/*
 * Gives scripts their hand-written access to the GUI: makers of controls, the storing and removing
 * of message values, drawing helpers, file panels, and setters that take script numbers. Functions
 * that take a lua_State and return an int read their arguments from the Lua stack, check them, and
 * report a bad one as a script error. Much of the work is ownership: a message stored in another,
 * or a dialog given to a button, passes from the script to its new holder, and script values of
 * nested messages are released before those messages go. The functions that return byte counts add
 * up what an object takes in native memory, and ScriptBudget is charged for message copies, stored
 * values and cursor pictures. The three file panels share one handler, which keeps the path last
 * delivered.
 */
#include "pfguiscriptfunctions.h"

#include "bindingruntime.h"
#include "pf_alert.h"
#include "pf_angleknob.h"
#include "pf_anglewidget.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_colorswatch.h"
#include "pf_cursor.h"
#include "pf_dialog.h"
#include "pf_divider.h"
#include "pf_dynamictext.h"
#include "pf_font.h"
#include "pf_handler.h"
#include "pf_layer.h"
#include "pf_mainthreadhandoff.h"
#include "pf_imagetextlist.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_numbertext.h"
#include "pf_padview.h"
#include "pf_staticpicture.h"
#include "pf_tooltip.h"
#include "pf_popupdialog.h"
#include "pf_popupmenu.h"
#include "pf_simpledialog.h"
#include "pf_graphics.h"
#include "pf_matrix.h"
#include "pf_message.h"
#include "pf_point.h"
#include "pf_rect.h"
#include "pf_radiobutton.h"
#include "pf_rgbcolor.h"
#include "pf_scrollbar.h"
#include "pf_shortbutton.h"
#include "pf_slider.h"
#include "pf_statictext.h"
#include "pf_tablecolumn.h"
#include "pf_textcontrol.h"
#include "scriptbudget.h"
#include "scripttimelimit.h"
#include "pf_textcontrolconfig.h"
#include "pf_table.h"
#include "pf_tableitem.h"
#include "pf_textlist.h"
#include "imagetextinfo.h"
#include "pf_vector2.h"
#include "pf_vector3.h"
#include "pf_wnd.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace PFGuiScript {

namespace {

// Four cubic quarter arcs around c with radius r, as the frame of a circle
// draws them: handles 9/16 of the radius long.
void AddCircleArcs(PF_Graphics* graphics, PF_Vector2 c, float r)
{
    // With r = 16 around (0, 0), k is 9: the first arc runs from (16, 0) through the handles (16,
    // 9) and (9, 16) to (0, 16). Each arc starts where the one before it ended, and the last ends
    // where the first began, so the outline closes.
    const float k = 0.5625f * r;
    const PF_Vector2 arcs[4][4] = {
        {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
        {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
        {{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
        {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
    };
    for (const auto& arc : arcs) {
        PF_Vector2 points[4] = {arc[0], arc[1], arc[2], arc[3]};
        graphics->_AddBezier(points);
    }
}

// A script coordinate in target pixels, wide enough that no scaling wraps it
// back into the target.
int64_t ScaledToTarget(const PF_Graphics* graphics, int coordinate)
{
    // The cast comes before the multiplication on purpose. At a scaling of 4 the coordinate
    // 1073741824 gives 4294967296, which InsideTarget turns down; in 32 bits it would wrap to 0
    // and count as the first pixel.
    return static_cast<int64_t>(coordinate) * graphics->fViewPixelScaling;
}

// Takes 64-bit values so that callers test first and narrow to int only what has passed. Width and
// height are exclusive bounds: in a target 100 wide, x = 99 is inside and x = 100 is not.
bool InsideTarget(const PF_Graphics* graphics, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < graphics->Width() && y < graphics->Height();
}

bool IsObject(lua_State* state, int index, const char* type)
{
    tolua_Error error;
    return tolua_isobject(state, index, type, &error);
}

// Does no checking of its own: the value at `index` must already have passed IsObject or IsColor
// for this type, since the pointer is dereferenced as it comes.
template <class Value>
Value& ObjectAt(lua_State* state, int index)
{
    return *static_cast<Value*>(tolua_tousertype(state, index));
}

// A colour the script may change: constant colours do not count.
bool IsColor(lua_State* state, int index)
{
    // The lua_touserdata test comes first so that nil, numbers and texts are turned down whatever
    // the type check says of them.
    tolua_Error error;
    return lua_touserdata(state, index) && tolua_isusertype(state, index, "rgb_color", &error);
}

// A number, or a text that reads completely as one.
bool IsNumeric(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TNUMBER ||
           (lua_type(state, index) == LUA_TSTRING && lua_isnumber(state, index));
}

// Whether `inner` is `outer` or sits in it, however deep.
bool HoldsMessage(const PF_Message& outer, const PF_Message* inner)
{
    // Compares addresses, not contents: a copy with equal values is a different message. The list
    // replaces recursion, so depth costs heap and not stack, and the walk ends because no message
    // holds itself.
    std::vector<const PF_Message*> pending {&outer};
    while (!pending.empty()) {
        const PF_Message* message = pending.back();
        pending.pop_back();
        if (message == inner)
            return true;
        for (int i = 0; i < message->CountKeys(); ++i) {
            if (const PF_Message* nested = message->MessageAt(i))
                pending.push_back(nested);
        }
    }
    return false;
}

// A copy of a message, with all it holds, stays in native memory: an untrusted
// script pays for each message and text in it, before the copy is made.
void ChargeCopy(lua_State* state, const PF_Message& message)
{
    // The message itself counts as well as those in it. One that holds only the text "abc" under
    // the key "name" is charged as 1 message and as the sizes of PF_Message, PF_String and
    // PF_MessageValue plus 4 + 3 bytes; terminating zeros are not counted.
    long long messages = 0;
    std::size_t bytes = 0;
    std::vector<const PF_Message*> pending {&message};
    while (!pending.empty()) {
        const PF_Message* held = pending.back();
        pending.pop_back();
        ++messages;
        bytes += sizeof(PF_Message);
        for (int i = 0; i < held->CountKeys(); ++i) {
            bytes += sizeof(PF_String) + sizeof(PF_MessageValue) + std::strlen(held->GetKeyName(i)) +
                     std::strlen(held->TextAt(i));
            if (const PF_Message* nested = held->MessageAt(i))
                pending.push_back(nested);
        }
    }
    ScriptBudget::ChargeWork(state, messages, bytes);
}

// Whether storing `nested` in `holder` would make a message hold itself. A
// message the script owns is nested in none, so only another holder is looked
// for inside `nested`.
bool WouldHoldItself(lua_State* state, PF_Message& holder, const PF_Message& nested)
{
    // The cheap tests come first: the walk through `nested` runs only when the holder is a
    // different message and the script does not own it.
    return &nested == &holder ||
           (!tolua_isdeletable(state, &holder, "PF_Message") && HoldsMessage(nested, &holder));
}

// A message stored under a key belongs to its holder from then on. A script's
// own message passes to it, so that the script can no longer delete it; one the
// script does not own (stored already, handed out by native code) or one that
// holds the holder goes in as a copy, so that no message has two owners and
// none holds itself.
PF_Message* StoredMessage(lua_State* state, PF_Message& holder, PF_Message* nested)
{
    // A null message is a value too: it is stored as null under the key.
    if (!nested)
        return nullptr;
    // The order matters: tolua_takedeletable takes the ownership away from the script, so it may
    // run only once it is settled that the message itself, and not a copy, goes in.
    if (!WouldHoldItself(state, holder, *nested) && tolua_takedeletable(state, nested, "PF_Message"))
        return nested;
    ChargeCopy(state, *nested);
    return new PF_Message(*nested);
}

// The index of the first entry under `key`, or -1.
int KeyIndex(const PF_Message& message, const char* key)
{
    // A null key matches nothing and gives -1, as does a message without keys. The comparison is
    // exact, with upper and lower case distinct.
    for (int i = 0; key && i < message.CountKeys(); ++i) {
        if (std::strcmp(message.GetKeyName(i), key) == 0)
            return i;
    }
    return -1;
}

// The nested message at `index` of `holder` goes with its script values.
void ForgetNestedMessageAt(lua_State* state, const PF_Message& holder, int index)
{
    // Must run while the nested message is still alive and in its place, so before the entry is
    // replaced or removed. ForgetNestedMessages covers only what lies inside the message, hence
    // the separate release of the message's own address range. An entry that is not a message is
    // left alone.
    if (PF_Message* nested = holder.MessageAt(index)) {
        ForgetNestedMessages(state, nested);
        tolua_releaserange(state, nested, sizeof(PF_Message));
    }
}

// Picks the stored type from the Lua value at stack index 3. Objects are tried first, then
// numbers, then booleans, and what is left goes in as text. A text that reads as a number counts
// as one here: "12" is stored as the float 12, while "12px" stays text.
void SetTypedValue(lua_State* state, PF_Message& message, const char* key)
{
    if (lua_isnil(state, 3) || IsObject(state, 3, "PF_Message")) {
        PF_Message* nested = lua_isnil(state, 3) ? nullptr : &ObjectAt<PF_Message>(state, 3);
        // The new value is made ready before the old entry is touched. A script may pass the very
        // message that sits under this key; it is then not the script's own, and the copy has to
        // be taken while the original still exists.
        PF_Message* stored = StoredMessage(state, message, nested);
        const int index = KeyIndex(message, key);
        // Script values of the nested message under this key are released before Set replaces it.
        // When the entry already holds the pointer about to be stored, nothing goes away and its
        // script values stay usable.
        if (index >= 0 && message.MessageAt(index) != stored)
            ForgetNestedMessageAt(state, message, index);
        message.Set(key, stored);
    } else if (IsObject(state, 3, "PF_Rect")) {
        const PF_Rect& r = ObjectAt<PF_Rect>(state, 3);
        // A rectangle is kept as text: left, top, right and bottom in this order, with one space
        // between them. Whoever reads the value back depends on that order.
        const std::string text = std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                 std::to_string(r.right) + " " + std::to_string(r.bottom);
        message.Set(key, text.c_str());
    } else if (IsObject(state, 3, "PF_Vector3")) {
        message.Set(key, ObjectAt<PF_Vector3>(state, 3));
    } else if (IsObject(state, 3, "PF_Vector2")) {
        message.Set(key, ObjectAt<PF_Vector2>(state, 3));
    } else if (IsObject(state, 3, "PF_Point")) {
        message.Set(key, ObjectAt<PF_Point>(state, 3));
    } else if (IsColor(state, 3)) {
        message.Set(key, ObjectAt<rgb_color>(state, 3));
    } else if (IsNumeric(state, 3)) {
        // Lua numbers are narrowed to float here, so whole numbers are exact only up to 16777216:
        // 16777217 comes back as 16777216.
        message.Set(key, static_cast<float>(lua_tonumber(state, 3)));
    } else if (lua_isboolean(state, 3)) {
        message.Set(key, static_cast<bool>(lua_toboolean(state, 3)));
    } else {
        message.Set(key, tolua_tostring(state, 3, nullptr));
    }
}

constexpr unsigned int kLeftTop = FOLLOW_LEFT | FOLLOW_TOP;
// The code the file panels are told to send. The handler ignores messages with another code.
constexpr int kPanelResult = -1000;

// Takes the path a file panel hands over; one for the whole process.
class PFi_OpenSaveHandler : public PF_Handler {
public:
    void HandleMessage(PF_Message* message) override
    {
        // Without a matching message fPath keeps its old value, which is why the callers empty it
        // before they open a panel.
        if (!message || message->fWhat != kPanelResult)
            return;
        fPath = message->GetString("path");
    }
    PF_String fPath;
};

// Made at the first call and kept until the process ends, so the pointer handed to a panel stays
// valid however long the panel is up.
PFi_OpenSaveHandler& PanelHandler()
{
    static PFi_OpenSaveHandler handler;
    return handler;
}

// The application's picture cache is the main thread's: a control a layer
// script makes on a worker goes without its picture.
PF_image* ResourceImage(const char* name, bool recolored)
{
    // Null means no picture, and the makers below pass it on to the control's constructor as it
    // is. That happens without an application, without a name and off the main thread.
    if (!PF_App::gApp || !name || !PF_MainThreadHandoff::IsMainThread())
        return nullptr;
    return PF_App::gApp->ResourceImage(name, recolored, nullptr);
}

void Redraw(PF_BaseWidget* widget)
{
    widget->RedrawWidget();
}

// Whether `button` sits in `dialog`, directly or in a dialog that a button in
// `dialog` shows, however deep.
bool ShowsThroughButton(const PF_View* button, const PF_Dialog* dialog)
{
    // Climbs from the button to the layer it sits in, and from a dialog to the pop-up button that
    // shows it. Say button B sits in dialog D2, which button A in dialog D1 shows: asked about B
    // and D1, the first step finds D2, the second goes through A and finds D1, so the answer is
    // true. The climb ends at a view without a layer, a layer that is no dialog, or a dialog
    // without a pop-up owner.
    for (const PF_View* view = button; view;) {
        const PF_Layer* layer = view->Layer();
        if (!layer)
            return false;
        if (layer == dialog)
            return true;
        const auto* holder = dynamic_cast<const PF_Dialog*>(layer);
        view = holder ? holder->fPopupOwner : nullptr;
    }
    return false;
}

// Whether a pop-up button among `view` and its children shows `dialog`,
// directly or through the buttons of the dialogs it shows, however deep.
bool ShowsDialog(const PF_View* view, const PF_Layer* dialog)
{
    // Goes the other way from ShowsThroughButton: down through the children and into the dialogs
    // that pop-up buttons among them show.
    std::vector<const PF_View*> pending {view};
    std::unordered_set<const PF_Dialog*> entered;
    while (!pending.empty()) {
        const PF_View* next = pending.back();
        pending.pop_back();
        // Children are queued before the test for a pop-up button, because that test skips the
        // rest of the round for ordinary views.
        pending.insert(pending.end(), next->Children().begin(), next->Children().end());
        const auto* button = dynamic_cast<const PF_PopupDialog*>(next);
        const PF_Dialog* shown = button ? button->Dialog() : nullptr;
        if (!shown)
            continue;
        if (shown == dialog)
            return true;
        // The views of a dialog are queued only the first time it is met, so the walk ends even
        // when several buttons lead to the same dialog.
        if (entered.insert(shown).second)
            pending.insert(pending.end(), shown->Views().begin(), shown->Views().end());
    }
    return false;
}

}  // namespace

std::size_t KeptBytes(std::size_t objectSize, const char* text)
{
    // The terminating zero is not counted, and a null text adds nothing: an object of 100 bytes
    // with the text "abc" gives 103.
    return objectSize + (text ? std::strlen(text) : 0);
}

std::size_t MenuBytes(const char* title)
{
    // The drawing state counts with its whole matrix stack, and the items below with the initial
    // capacity, so an empty menu already has its full starting cost. Items added later are counted
    // by MenuItemBytes.
    const std::size_t drawing = sizeof(PF_Graphics) + PF_Graphics::kMatrixDepth * sizeof(PF_Matrix);
    return KeptBytes(sizeof(PF_Menu) + drawing + PF_Menu::kInitialCapacity * sizeof(PF_MenuItem), title);
}

std::size_t MenuItemBytes(const char* label)
{
    return KeptBytes(2 * sizeof(PF_MenuItem), label);
}

// Turns a script number into a menu key, with 0 for what cannot be one. The range test is written
// as a negation so that NaN fails it too, and it runs before the cast, which is undefined for
// values an int cannot hold. Fractions are cut towards zero: 65.9 gives 65 and -128.5 gives -128,
// while -129 gives 0.
int MenuKey(double key)
{
    // The special keys' codes are those a menu's character key took before:
    // -128 to -1.
    if (!(key > -129 && key < 0x110000))
        return 0;
    const int code = static_cast<int>(key);
    // The codes from 0xD800 to 0xDFFF are UTF-16 surrogates, which stand for no character on their
    // own, so they give 0 as well.
    return code >= 0xD800 && code <= 0xDFFF ? 0 : code;
}

std::size_t RowBytes(const char* text)
{
    return KeptBytes(sizeof(ImageTextInfo) + sizeof(PF_TableItem) + 4 * sizeof(void*), text);
}

namespace {

// What the two kinds of list have in common; they differ in their own size and in the control that
// draws a cell.
std::size_t ListBytes(std::size_t listSize, std::size_t cellSize)
{
    return listSize + sizeof(PF_Table) + sizeof(PF_View) + sizeof(PF_TableColumn) + sizeof(PF_TextControl) + cellSize;
}

}  // namespace

std::size_t TextListBytes()
{
    return ListBytes(sizeof(PF_TextList), sizeof(PF_TextControl));
}

std::size_t ImageTextListBytes()
{
    return ListBytes(sizeof(PF_ImageTextList), sizeof(PF_StaticPicture));
}

// Covers the drawing state with its matrix stack and the top layout view. The size of the dialog
// object itself is not in this sum.
std::size_t DialogBytes()
{
    return sizeof(PF_Graphics) + PF_Graphics::kMatrixDepth * sizeof(PF_Matrix) + sizeof(PF_LayoutView);
}

std::size_t NestedLayoutBytes()
{
    return sizeof(PF_LayoutView) + sizeof(PF_View*);
}

std::size_t PaddingBytes()
{
    return sizeof(PF_PadView) + sizeof(PF_View*);
}

// A null or empty text costs nothing. Otherwise the text is counted, and the tip's layer as well
// when the view has none yet or when no view is given. For "eyedropper" without a view that is the
// layer plus 10 bytes; on a view that already has a tip it is 10 bytes alone.
std::size_t ToolTipBytes(const PF_View* view, const char* text)
{
    if (!text || !*text)
        return 0;
    const bool made = !view || !view->ToolTipLayer();
    const std::size_t layer = sizeof(PF_ToolTip) + sizeof(PF_Graphics) + PF_Graphics::kMatrixDepth * sizeof(PF_Matrix);
    return (made ? layer : 0) + std::strlen(text);
}

std::size_t SwatchBytes()
{
    // The null view makes the tip count in full, layer included, since there is no swatch yet to
    // ask.
    return sizeof(PF_ColorSwatch) + sizeof(PF_StaticPicture) + ToolTipBytes(nullptr, "eyedropper");
}

// Takes no argument for the text field, so the field is in the sum even for a widget made without
// one.
std::size_t AngleWidgetBytes()
{
    return sizeof(PF_AngleWidget) + NestedLayoutBytes() + sizeof(PF_AngleKnob) + sizeof(PF_TextControl) +
           2 * sizeof(PF_View*);
}

// The stack holds the message, the key, the value and an optional fourth argument, whose mere
// presence has the value stored as text: "12" then stays the text "12" instead of becoming the
// number 12. A key may be a number, which is used in its text form.
int SetMessageValue(lua_State* state)
{
    tolua_Error error;
    auto* message = static_cast<PF_Message*>(tolua_toobject(state, 1, "PF_Message", &error));
    if (!message || !(lua_type(state, 2) == LUA_TSTRING || lua_type(state, 2) == LUA_TNUMBER))
        tolua_error(state, "#ferror in function 'Set'.", &error);
    const std::string key = tolua_tostring(state, 2, "");
    // The key is looked up among all the others, and what is stored stays in
    // native memory: an untrusted script pays for both, as for its own.
    const bool asText = lua_gettop(state) > 3 || lua_type(state, 3) == LUA_TSTRING;
    // lua_tolstring turns a number on the stack into text in place. It therefore runs only for
    // values that are texts already or are to be stored as text; a number meant to be stored as a
    // number must reach SetTypedValue unchanged.
    size_t textLength = 0;
    if (asText)
        lua_tolstring(state, 3, &textLength);
    // The work grows with the keys already there: a message with 40 keys costs 16 + 40 / 4 = 26
    // units. The charge comes before the message is changed.
    ScriptBudget::ChargeWork(state, 16 + message->CountKeys() / 4,
                             key.size() + textLength + sizeof(PF_String) + sizeof(PF_Message));
    if (lua_gettop(state) > 3)
        message->Set(key.c_str(), tolua_tostring(state, 3, nullptr));
    else
        SetTypedValue(state, *message, key.c_str());
    return 0;
}

int RemoveMessageKey(lua_State* state)
{
    tolua_Error error;
    auto* message = static_cast<PF_Message*>(tolua_toobject(state, 1, "PF_Message", &error));
    if (!message || !tolua_isstring(state, 2, &error))
        tolua_error(state, "#ferror in function 'Remove'.", &error);
    const char* key = tolua_tostring(state, 2, nullptr);
    // The nested message has to be looked up and its script values released while the entry still
    // exists; after Remove there would be nothing left to find it by.
    const int index = KeyIndex(*message, key);
    if (index >= 0)
        ForgetNestedMessageAt(state, *message, index);
    message->Remove(key);
    return 0;
}

int ClearMessageKeys(lua_State* state)
{
    tolua_Error error;
    auto* message = static_cast<PF_Message*>(tolua_toobject(state, 1, "PF_Message", &error));
    if (!message)
        tolua_error(state, "#ferror in function 'ClearKeys'.", &error);
    // Has to come before ClearKeys, because the walk finds the nested messages through the keys.
    ForgetNestedMessages(state, message);
    message->ClearKeys();
    return 0;
}

// Walks the nesting with a list of its own: a message nested however deep
// cannot exhaust the stack.
void ForgetNestedMessages(lua_State* state, const PF_Message* message)
{
    // The starting message's own script values are not touched, so a caller that is about to lose
    // that message too has to release them itself, as ForgetNestedMessageAt does.
    std::vector<const PF_Message*> pending {message};
    while (!pending.empty()) {
        const PF_Message* holder = pending.back();
        pending.pop_back();
        for (int i = 0; i < holder->CountKeys(); ++i) {
            if (const PF_Message* nested = holder->MessageAt(i)) {
                tolua_releaserange(state, nested, sizeof(PF_Message));
                pending.push_back(nested);
            }
        }
    }
}

int SetMessagePointer(lua_State* state)
{
    tolua_Error error;
    auto* message = static_cast<PF_Message*>(tolua_toobject(state, 1, "PF_Message", &error));
    if (!message)
        tolua_error(state, "#ferror in function 'SetPtr'.", &error);
    // For a light userdata the stored address is its pointer, for a full one the address of its
    // block, and for any other value null.
    message->SetPtr(lua_tostring(state, 2), lua_touserdata(state, 3));  // no key: nothing stored
    return 0;
}

// The address comes back as a light userdata whatever kind went in through SetPtr. A null address,
// an unnamed key and a stored null cannot be told apart: the script gets nil.
int GetMessagePointer(lua_State* state)
{
    tolua_Error error;
    auto* message = static_cast<PF_Message*>(tolua_toobject(state, 1, "PF_Message", &error));
    if (!message)
        tolua_error(state, "#ferror in function 'GetPtr'.", &error);
    const char* key = lua_tostring(state, 2);
    void* address = key ? message->GetPtr(key) : nullptr;
    if (address)
        lua_pushlightuserdata(state, address);
    else
        lua_pushnil(state);
    return 1;
}

// A point outside the target counts as not white. The alpha byte has to be full as well, since all
// 32 bits are compared.
bool IsFullWhite(const PF_Graphics* graphics, const PF_Point& point)
{
    const int64_t x = ScaledToTarget(graphics, point.x), y = ScaledToTarget(graphics, point.y);
    if (!InsideTarget(graphics, x, y))
        return false;
    const uint32_t pixel = graphics->PixelColor(static_cast<int>(x), static_cast<int>(y), true);
    // Targets of 15 and 16 bits keep five or six bits a channel.
    const uint32_t low = graphics->fImage.fBytesPerPixel == 2 ? 0x070707u : 0;
    // Setting the low three bits of each colour channel makes up for the missing precision: on a
    // two-byte target 0xFFF8F8F8 becomes 0xFFFFFFFF and counts as white. On other targets `low` is
    // 0 and the same pixel does not.
    return (pixel | low) == 0xFFFFFFFFu;
}

void DrawFatLine(PF_Graphics* graphics, float width, float x1, float y1, float x2, float y2)
{
    DrawFatLine2(graphics, width, width, x1, y1, x2, y2);
}

void DrawFatLine2(PF_Graphics* graphics, float width1, float width2, float x1, float y1, float x2, float y2)
{
    const PF_Vector2 p0(x1, y1), p3(x2, y2);
    // The two handles lie on the line itself, a quarter of the way in from either end, so the
    // curve is straight. From (0, 0) to (8, 0) the points are (0, 0), (2, 0), (6, 0) and (8, 0).
    PF_Vector2 points[4] = {p0, (p0 * 3.0f + p3) / 4.0f, (p3 * 3.0f + p0) / 4.0f, p3};
    graphics->DrawBezierThick(points, width1, width2, -1.0f, 2.0f);
}

void AddLine(PF_Graphics* graphics, const PF_Vector2& from, const PF_Vector2& to)
{
    PF_Vector2 points[2] = {from, to};
    graphics->AddLine(points, -1.0f, -1.0f);
}

// Only the centre goes through the current matrix; the radius is multiplied by the pixel scaling
// alone. The circle so keeps its size however the drawing is zoomed: a radius of 5 at a scaling of
// 2 is 10 target pixels.
void FillCirclePixelRadius(PF_Graphics* graphics, const PF_Vector2& centre, int radius)
{
    const PF_Matrix& m = graphics->fMatrices[graphics->fMatrixIndex];
    // The divisor for perspective, with z taken as 0; a matrix without perspective gives 1. The
    // negated test below also turns away NaN, so a centre that cannot be divided draws nothing.
    const float w = m.m[3] * centre.x + m.m[7] * centre.y + m.m[15];
    if (!(w >= 0.000001f))
        return;
    const PF_Vector2 c((m.m[0] * centre.x + m.m[4] * centre.y + m.m[12]) / w,
                      (m.m[1] * centre.x + m.m[5] * centre.y + m.m[13]) / w);
    // The setting is switched off only while this shape is made and then put back, so later
    // drawing finds it as the caller left it.
    const bool noisy = graphics->fNoisy;
    graphics->fNoisy = false;
    graphics->BeginShape();
    AddCircleArcs(graphics, c, static_cast<float>(radius) * static_cast<float>(graphics->fViewPixelScaling));
    graphics->EndShape();
    graphics->fNoisy = noisy;
}

// A start outside the target fills nothing and gives false. The test uses the 64-bit coordinates,
// so the casts to int further down cannot lose anything.
bool FloodFill(PF_Graphics* graphics, int x, int y)
{
    const int64_t px = ScaledToTarget(graphics, x), py = ScaledToTarget(graphics, y);
    if (!InsideTarget(graphics, px, py))
        return false;
    const uint32_t value = graphics->PixelColor(x, y, false);
    // The lowest byte is the first member of the colour: 0x11223344 gives {0x44, 0x33, 0x22,
    // 0x11}.
    const rgb_color under {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return graphics->FloodFillScanline(static_cast<int>(px), static_cast<int>(py), under);
}

// Like the makers that follow, this returns a new object that nothing else holds yet: whoever
// receives it has to give it an owner. Those without a follow argument use kLeftTop.
PF_StaticText* StaticText(const char* text)
{
    return new PF_StaticText(text, TEXT_LEFT, kLeftTop);
}

PF_DynamicText* DynamicText(const char* text, int width)
{
    return new PF_DynamicText(text, width, TEXT_LEFT, kLeftTop);
}

PF_Divider* Divider(bool vertical)
{
    return new PF_Divider(vertical, kLeftTop);
}

PF_Button* Button(const char* label, int message)
{
    return new PF_Button(label, message, 0, false, kLeftTop);
}

PF_ShortButton* ShortButton(const char* label, int message)
{
    return new PF_ShortButton(label, message, 0, kLeftTop);
}

PF_CheckBox* CheckBox(const char* label, int message)
{
    return new PF_CheckBox(label, message, kLeftTop);
}

PF_RadioButton* RadioButton(const char* label, int message)
{
    return new PF_RadioButton(label, message, kLeftTop);
}

// Members of the configuration that are not set here keep the defaults of PF_TextControlConfig.
PF_TextControl* TextControl(int width, const char* text, int message, int fieldType, const char* label)
{
    PF_TextControlConfig config;
    config.fWidth = width;
    config.fText = text;
    config.fMessage = message;
    config.fFieldType = static_cast<unsigned int>(fieldType);
    config.fLabel = label;
    config.fTextColor = PF_ColorOps::EditableText;
    config.fDisabledTextColor = PF_ColorOps::DisabledText;
    return new PF_TextControl(config, kLeftTop);
}

PF_Menu* Menu(const char* title)
{
    return new PF_Menu(title);
}

PF_PopupMenu* PopupMenu(int width, bool radio)
{
    return new PF_PopupMenu(width, radio, kLeftTop, nullptr);
}

PF_PopupMenu* ImagePopupMenu(const char* image, bool radio, bool recolored)
{
    return new PF_PopupMenu(ResourceImage(image, recolored), radio, kLeftTop, nullptr);
}

PF_PopupDialog* PopupDialog(const char* label, bool staysOpen, int message)
{
    return new PF_PopupDialog(label, staysOpen, message, 0, kLeftTop);
}

int SetPopupMenu(lua_State* state)
{
    tolua_Error error;
    auto* popup = static_cast<PF_PopupMenu*>(tolua_toobject(state, 1, "PF_PopupMenu", &error));
    // The second argument is looked at only when the first was good, so that `error` still
    // describes the first one that failed.
    auto* menu = popup ? static_cast<PF_Menu*>(tolua_toobject(state, 2, "PF_Menu", &error)) : nullptr;
    if (!popup || !menu)
        tolua_error(state, "#ferror in function 'SetMenu'.", &error);
    // Has to come before the releases below: setting the menu the pop-up already has leaves
    // everything as it is.
    if (menu == popup->Menu())
        return 0;
    // A pop-up deletes the menu it holds; one menu held twice would go twice.
    if (menu->OwningPopup())
        (void)menu->OwningPopup()->ReleaseMenu();
    (void)popup->ReleaseMenu();
    popup->SetMenu(menu);
    return 0;
}

int SetPopupDialog(lua_State* state)
{
    tolua_Error error;
    auto* popup = static_cast<PF_PopupDialog*>(tolua_toobject(state, 1, "PF_PopupDialog", &error));
    auto* dialog = popup ? static_cast<PF_Dialog*>(tolua_toobject(state, 2, "PF_Dialog", &error)) : nullptr;
    if (!popup || !dialog)
        tolua_error(state, "#ferror in function 'SetDialog'.", &error);
    PF_Dialog* previous = popup->Dialog();
    // Not only a shortcut: a dialog the button already holds is no longer the script's own, so
    // without this return setting it again would end in the ownership error below.
    if (previous == dialog)
        return 0;
    // The button would go with the dialog it holds, deleting it from within.
    if (ShowsThroughButton(popup, dialog))
        return luaL_error(state, "error in function 'SetDialog': the dialog holds the button");
    // The old dialog is deleted at the end of this function. Were one of its handlers or its modal
    // run still going on, that would continue in a freed object, so the call is refused before
    // anything has changed.
    if (auto* held = dynamic_cast<PF_SimpleDialog*>(previous); held && held->IsRunning())
        return luaL_error(state, "error in function 'SetDialog': the dialog it holds is running");
    // A dialog given to a button already has an owner; two would delete it twice.
    if (!tolua_takedeletable(state, dialog, "PF_Dialog"))
        return luaL_error(state, "error in function 'SetDialog': the dialog is not the script's own");
    // All refusals lie behind by now. Ownership is taken in the last of the checks, so a call
    // refused earlier leaves the dialog with the script.
    popup->SetDialog(dialog);
    // Deleted only once the button holds the new dialog, so the button never points at a freed
    // one. Without an earlier dialog this deletes null, which does nothing.
    delete previous;  // the pop-up owned it
    return 0;
}

int PushPopupDialog(lua_State* state)
{
    tolua_Error error;
    auto* popup = static_cast<PF_PopupDialog*>(tolua_toobject(state, 1, "PF_PopupDialog", &error));
    if (!popup)
        tolua_error(state, "#ferror in function 'Dialog'.", &error);
    PF_Dialog* dialog = popup->Dialog();
    if (!dialog) {
        lua_pushnil(state);
        return 1;
    }
    // The most specific type name is chosen so that the script finds the methods of a script
    // dialog on the value. The button goes on owning the dialog.
    tolua_pushusertype(state, dialog, dynamic_cast<PF_SimpleDialog*>(dialog) ? "PF_SimpleDialog" : "PF_Dialog");
    return 1;
}

int AddLayoutChild(lua_State* state)
{
    tolua_Error error;
    auto* layout = static_cast<PF_LayoutView*>(tolua_toself(state, "PF_LayoutView", &error));
    if (!layout || !tolua_isobject(state, 2, "PF_View", &error))
        tolua_error(state, "#ferror in function 'AddChild'.", &error);
    auto* view = static_cast<PF_View*>(tolua_tousertype(state, 2));
    // An alignment left out is 1 and an offset left out is 0.
    const int align = tolua_tointeger<int>(tolua_tonumber(state, 3, 1));
    const int offset = tolua_tointeger<int>(tolua_tonumber(state, 4, 0));
    // The dialog's button would go with the dialog it holds, and every walk of
    // the dialog's controls would go round for ever.
    if (view && layout->Layer() && ShowsDialog(view, layout->Layer()))
        return luaL_error(state, "error in function 'AddChild': the view shows the dialog it would go in");
    layout->AddChildWithOptions(view, static_cast<unsigned int>(align), offset);
    return 0;
}

PF_TextList* TextList(int width, int height, int message)
{
    auto* list = new PF_TextList(message);
    list->SetShape(width, height);
    return list;
}

PF_ImageTextList* ImageTextList(int width, int height, int message)
{
    auto* list = new PF_ImageTextList(PF_Point(0, 0), message, kLeftTop);
    list->SetShape(width, height);
    return list;
}

PF_ColorSwatch* ColorSwatch(bool withAlpha, int message)
{
    return new PF_ColorSwatch(rgb_color {255, 255, 255, 255}, message, withAlpha, kLeftTop);
}

PF_ColorSwatch* ShortColorSwatch(bool withAlpha, int message)
{
    PF_ColorSwatch* swatch = ColorSwatch(withAlpha, message);
    // Scales a height of 20 made for a font 11 high: a font height of 11 gives 20, 13 gives 24
    // (23.6 rounded) and 22 gives 40. Without a regular font 11 is assumed.
    const int fontHeight = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    swatch->SetShapeForced(swatch->Width(), static_cast<int>(std::lround(fontHeight * 20.0 / 11.0)));
    return swatch;
}

PF_AngleWidget* AngleWidget(int message, bool withField)
{
    return new PF_AngleWidget(message, withField, kLeftTop);
}

PF_Button* ImageButton(const char* image, const char* label, bool toggle, int message, bool recolored)
{
    return new PF_Button(ResourceImage(image, recolored), label, toggle, message, false, kLeftTop);
}

PF_Cursor* Cursor(lua_State* state, const char* image, int x, int y)
{
    auto* cursor = new PF_Cursor(image, x, y);
    // The size of the picture is known only once the cursor exists, so this charge follows the
    // making. It is worked out only while the budget is counting.
    if (ScriptBudget::Counting())
        ScriptBudget::ChargeWork(state, 0, cursor->PictureBytes());
    return cursor;
}

PF_Slider* Slider(int length, bool vertical, bool showTicks, int message, int followFlags)
{
    return new PF_Slider(length, vertical, showTicks, message, static_cast<unsigned int>(followFlags));
}

PF_ScrollBar* ScrollBar(int length, bool vertical, int message, int followFlags)
{
    return new PF_ScrollBar(length, vertical, message, static_cast<unsigned int>(followFlags));
}

int Alert(int kind, const char* message, const char* explanation, const char* extra, const char* button1,
          const char* button2, const char* button3)
{
    // Gives -1 without showing anything when the time limit refuses the dialog.
    if (ScriptTimeLimit::RefusesDialog("Alert"))
        return -1;
    return PF_DoAlert(PF_Wnd::KeyWindow(), static_cast<unsigned int>(kind), message, explanation, extra, button1,
                      button2, button3);
}

PF_String OpenFile(const char* message)
{
    // Emptied first, so that a panel that delivers no path gives an empty string and not the path
    // of an earlier panel, be it for opening, saving or choosing a folder.
    PanelHandler().fPath = PF_String();
    if (ScriptTimeLimit::RefusesDialog("OpenFile"))
        return PF_String();
    PF_App::OpenFileDialog(nullptr, message, &PanelHandler(), kPanelResult, nullptr, nullptr, nullptr, false);
    // The path is read as soon as the panel call returns, so it counts only if the handler
    // received it during that call.
    return PanelHandler().fPath;
}

PF_String SaveFile(const char* message)
{
    PanelHandler().fPath = PF_String();
    if (ScriptTimeLimit::RefusesDialog("SaveFile"))
        return PF_String();
    PF_App::SaveFileDialog(nullptr, message, &PanelHandler(), kPanelResult, nullptr, nullptr);
    return PanelHandler().fPath;
}

PF_String SelectFolder(const char* message)
{
    PanelHandler().fPath = PF_String();
    if (ScriptTimeLimit::RefusesDialog("SelectFolder"))
        return PF_String();
    PF_App::ChooseFolderDialog(nullptr, message, &PanelHandler(), kPanelResult);
    return PanelHandler().fPath;
}

bool IsMouseDragging(const PF_View* view, int button)
{
    // 1, 2 and 4 each ask about one button. Other values, such as 0 or the sum 3, go to the
    // general question instead.
    if (button == 1 || button == 2 || button == 4)
        return view->IsButtonHeld(button);
    return view->IsMouseButtonHeld();
}

void GetRange(const PF_ScrollBar* bar, int* minimum, int* maximum)
{
    // The range comes packed in a point, with the minimum in x and the maximum in y.
    const PF_Point range = bar->GetRange();
    *minimum = range.x;
    *maximum = range.y;
}

void SetSliderValue(PF_Slider* slider, double value)
{
    // Script numbers are doubles and may lie far outside int, as 3000000000 does; a plain cast
    // would then be undefined, so this and the setters below convert through SaturatedInt.
    slider->SetValue(PF_NumberText::SaturatedInt(value), true, true);
}

void SetScrollBarValue(PF_ScrollBar* bar, double value)
{
    bar->SetValue(PF_NumberText::SaturatedInt(value), true, true);
}

void SetScrollBarValueWithMessage(PF_ScrollBar* bar, double value)
{
    bar->SetValueWithMessage(PF_NumberText::SaturatedInt(value), true, true);
}

void SetScrollBarSteps(PF_ScrollBar* bar, double line, double page)
{
    bar->SetStepSize(PF_NumberText::SaturatedInt(line), PF_NumberText::SaturatedInt(page));
}

void SetSliderRange(PF_Slider* slider, double minimum, double maximum)
{
    slider->SetRange(PF_NumberText::SaturatedInt(minimum), PF_NumberText::SaturatedInt(maximum));
    Redraw(slider);
}

void SetScrollBarRange(PF_ScrollBar* bar, double minimum, double maximum)
{
    bar->SetRange(PF_NumberText::SaturatedInt(minimum), PF_NumberText::SaturatedInt(maximum));
    Redraw(bar);
}

void SetButtonValue(PF_Button* button, bool on)
{
    button->SetValue(on, true, true);
}

void SetButtonLabel(PF_Button* button, const char* label, bool adjustSize)
{
    // A null label is taken as an empty one, so the button never receives a null text.
    button->SetLabel(label ? label : "", adjustSize);
    Redraw(button);
}

}  // namespace PFGuiScript
