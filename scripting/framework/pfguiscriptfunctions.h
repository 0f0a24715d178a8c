#pragma once

#include "pf_string.h"

#include <cstddef>

struct lua_State;
class PF_AngleWidget;
class PF_Button;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_Cursor;
class PF_Divider;
class PF_DynamicText;
class PF_ImageTextList;
class PF_Menu;
class PF_Message;
class PF_PopupDialog;
class PF_PopupMenu;
class PF_TextList;
class PF_Graphics;
class PF_Point;
class PF_RadioButton;
class PF_ScrollBar;
class PF_ShortButton;
class PF_Slider;
class PF_StaticText;
class PF_TextControl;
class PF_Vector2;
class PF_View;

// What the script package "pf_gui" adds to the framework's classes for
// scripts alone: the typed setter and the address entries of messages, and
// drawing operations built from the drawing interface.
namespace PFGuiScript {

// What a control, menu, item or row a script makes keeps in native memory,
// which an untrusted script is charged against its ceiling: the object (of
// `objectSize` bytes) and a copy of its text.
std::size_t KeptBytes(std::size_t objectSize, const char* text = nullptr);
// A new menu with its drawing context and the room it keeps for items.
std::size_t MenuBytes(const char* title);
// One more menu item: the menu's room for items doubles as it fills.
std::size_t MenuItemBytes(const char* label);
// The key of a menu item a script adds: a character's code, or a special
// key's negative code, truncated toward zero; 0 (no shortcut) for a number
// that names neither, never another key.
int MenuKey(double key);
// One more row of a list: the list's item and the table's entry for it.
std::size_t RowBytes(const char* text);
// A new list with the table inside it: the table's container of row views,
// its one column with a header view and the cell view rows are made from.
std::size_t TextListBytes();
std::size_t ImageTextListBytes();
// What a script dialog keeps beside itself: its layer's drawing context and
// its layout view.
std::size_t DialogBytes();
// A row or column a layout opens, and a spacer it adds, with the place its
// container keeps for it.
std::size_t NestedLayoutBytes();
std::size_t PaddingBytes();
// A tip `text` makes a view keep: the tip's own layer with its drawing context
// when the view (none for a view yet to be made) has no tip yet, and the text.
std::size_t ToolTipBytes(const PF_View* view, const char* text);
// A colour swatch, with its eyedropper picture and that picture's tip.
std::size_t SwatchBytes();
// An angle dial, with its row, its knob and its number field.
std::size_t AngleWidgetBytes();

// message:Set(key, value): the stored form follows the value's type, a nested
// message (nil too), a rectangle, vectors, a point, a colour, a number ("%f"),
// a truth value, else the value's text; with more arguments, always the text.
int SetMessageValue(lua_State* state);
// message:Remove(key) and message:ClearKeys(): the nested messages dropped go
// with their script values.
int RemoveMessageKey(lua_State* state);
int ClearMessageKeys(lua_State* state);
// Before `message` goes, the script values of the messages nested in it, at
// any depth, become deleted objects: they would point into freed memory.
void ForgetNestedMessages(lua_State* state, const PF_Message* message);
// message:SetPtr(key, value): the address of a light or full user value.
int SetMessagePointer(lua_State* state);
// message:GetPtr(key): the stored address as a light user value, or nil.
int GetMessagePointer(lua_State* state);

// Whether the target pixel under a view point is opaque white; false outside.
bool IsFullWhite(const PF_Graphics* graphics, const PF_Point& point);
// A straight thick line from (x1, y1) to (x2, y2), its width going from the
// first width to the second.
void DrawFatLine(PF_Graphics* graphics, float width, float x1, float y1, float x2, float y2);
void DrawFatLine2(PF_Graphics* graphics, float width1, float width2, float x1, float y1, float x2, float y2);
// One edge of the shape under way.
void AddLine(PF_Graphics* graphics, const PF_Vector2& from, const PF_Vector2& to);
// A filled circle around a world point, its radius in view points.
void FillCirclePixelRadius(PF_Graphics* graphics, const PF_Vector2& centre, int radius);
// Fills the area of the colour under the view point with the current colour;
// false outside the target.
bool FloodFill(PF_Graphics* graphics, int x, int y);

// The controls scripts make. Each follows the left and top edges (sliders and
// scroll bars the edges the script gives) and sends `message` when the user
// changes it; the script owns it until it adds it to a layout view.
PF_StaticText* StaticText(const char* text);
PF_DynamicText* DynamicText(const char* text, int width);
PF_Divider* Divider(bool vertical);
PF_Button* Button(const char* label, int message);
PF_ShortButton* ShortButton(const char* label, int message);
PF_CheckBox* CheckBox(const char* label, int message);
PF_RadioButton* RadioButton(const char* label, int message);
// A text field of at least `width` pixels holding `text`, reading its text
// as `fieldType` (0 text, 1 integer, 2 number, 3 and 4 their positive forms,
// 5 no digits), with `label` beside it.
PF_TextControl* TextControl(int width, const char* text, int message, int fieldType, const char* label);
// A menu the script fills and hands to a pop-up menu button, which keeps it.
PF_Menu* Menu(const char* title);
// With `radio`, the chosen item becomes the one checked item.
PF_PopupMenu* PopupMenu(int width, bool radio);
// A pop-up menu button showing the named resource image.
PF_PopupMenu* ImagePopupMenu(const char* image, bool radio, bool recolored);
// A button that opens the dialog a script gives it as a pop-up.
PF_PopupDialog* PopupDialog(const char* label, bool staysOpen, int message);
// popup:SetMenu(menu): the pop-up shows the menu; the menu stays the script's.
// A menu another pop-up shows moves to this one, and the menu it replaces is
// kept for the script to show again.
int SetPopupMenu(lua_State* state);
// popup:SetDialog(dialog): the pop-up owns the dialog from then on, so the
// script's own hold on it ends (a dialog it held before goes); popup:Dialog()
// gives the dialog's script value back, or nil.
int SetPopupDialog(lua_State* state);
int PushPopupDialog(lua_State* state);
// layout:AddChild(view, align, offset): a view holding a pop-up button that
// shows the dialog the layout is in, directly or through the buttons of the
// dialogs it shows, is refused: that dialog would hold itself.
int AddLayoutChild(lua_State* state);
PF_TextList* TextList(int width, int height, int message);
PF_ImageTextList* ImageTextList(int width, int height, int message);
PF_ColorSwatch* ColorSwatch(bool withAlpha, int message);
// A swatch as wide as the others and 20/11 of the font height high.
PF_ColorSwatch* ShortColorSwatch(bool withAlpha, int message);
PF_AngleWidget* AngleWidget(int message, bool withField);
// A button showing the named resource image, with the label as its tip.
PF_Button* ImageButton(const char* image, const char* label, bool toggle, int message, bool recolored);
// The cursor's picture is charged to an untrusted script once it is made.
PF_Cursor* Cursor(lua_State* state, const char* image, int x, int y);
PF_Slider* Slider(int length, bool vertical, bool showTicks, int message, int followFlags);
PF_ScrollBar* ScrollBar(int length, bool vertical, int message, int followFlags);

// An alert over the key window; the index of the button chosen, or -1 when
// none could be shown.
int Alert(int kind, const char* message, const char* explanation, const char* extra, const char* button1,
          const char* button2, const char* button3);
// The application's file panels, run to their end: the chosen path, or the
// empty text when the user cancels.
PF_String OpenFile(const char* message);
PF_String SaveFile(const char* message);
PF_String SelectFolder(const char* message);

// Whether a button pressed in the view is still down: 1 the primary, 2 the
// secondary, 4 another button, any other value any of them.
bool IsMouseDragging(const PF_View* view, int button);
// The scroll bar's range as two results.
void GetRange(const PF_ScrollBar* bar, int* minimum, int* maximum);
// Positions, bounds and steps as scripts give them: numbers beyond an int hold to
// its ends rather than wrap, so that a far value lands at the near end.
void SetSliderValue(PF_Slider* slider, double value);
void SetScrollBarValue(PF_ScrollBar* bar, double value);
void SetScrollBarValueWithMessage(PF_ScrollBar* bar, double value);
void SetScrollBarSteps(PF_ScrollBar* bar, double line, double page);
// The redraw of a control whose state a script changed.
void SetSliderRange(PF_Slider* slider, double minimum, double maximum);
void SetScrollBarRange(PF_ScrollBar* bar, double minimum, double maximum);
void SetButtonValue(PF_Button* button, bool on);
void SetButtonLabel(PF_Button* button, const char* label, bool adjustSize);

}  // namespace PFGuiScript
