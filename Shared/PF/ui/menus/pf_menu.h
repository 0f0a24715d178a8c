#pragma once
#include "pf_image.h"  // the title image, held by value
#include "pf_layer.h"
#include "pf_stopwatch.h"
#include "pf_string.h"

#include <string>
#include <vector>

class PF_Font;
class PF_Graphics;
class PF_Message;
class PF_Wnd;
class PF_Handler;
class PF_Menu;
class PF_MenuBar;
class PF_PopupMenu;

// One entry of a menu, held by value in the menu's item array. An empty text
// makes a separator.
struct PF_MenuItem {
    PF_MenuItem() = default;  // disabled, empty
    PF_MenuItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath);

    // Appends an icon sub-item; a null pointer is ignored.
    void AddChild(PF_MenuItem* item);

    PF_String fText;
    PF_String fBindingPath;    // where the key bindings name the item; may be empty
    int fKey = 0;              // the key's character, upper case where ASCII; 0 for none
    int fCommand = 0;          // sent to the menu's target when chosen; 0 = never chosen
    unsigned fModifiers = 0;   // 1 Shift, 2 Command, 4 Option
    // fKey and fModifiers are a key binding's: the modifiers are the whole
    // shortcut (Command only with bit 2) and a negative key is a function key
    // (F1 -20 down to F20 -39). Otherwise Command goes with every key.
    bool fBoundKey = false;
    bool fEnabled = false;
    bool fChecked = false;
    PF_Menu* fSubmenu = nullptr;   // owned by the menu that holds the item
    PF_image* fIcon = nullptr;     // a shared resource image, not owned
    std::vector<PF_MenuItem*> fSubItems;  // icon buttons of this row: items of the same menu
    bool fIconSubItem = false;     // drawn inside its parent's row
    int fParentIndex = -1;         // the row of an icon sub-item
    int fTimerMessage = 0;         // used when an icon sub-item is clicked; 0 = -1004
    bool fTextFollows = false;     // a text changed after the menus were built shows as they open
};

// The text of a menu item made from a name a user, a file or a script gave:
// the name itself, or "(Untitled)" for an empty one, which would otherwise
// make a separator that cannot be chosen.
PF_String PF_MenuTextForName(const char* name);

// A list of commands with a title. The same menu serves as a context menu, as
// a menu of a menu bar, as a pop-up button's menu and as the source of the
// native menu bar. Menus are layers that someone else owns: the window they
// open in never deletes them. Items are positions 0 to count - 1; icon
// sub-items always follow their parent row. Main thread.
class PF_Menu : public PF_Layer {
public:
    using GoProc = void (*)(PF_Menu* menu);  // lets an owner refill the menu before it opens

    explicit PF_Menu(const char* title);
    ~PF_Menu() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    bool IsModal() override { return false; }
    bool HasOwner() override { return true; }
    bool IsClonable() const override { return true; }
    PF_Menu* Clone() const override;  // caller owns

    const PF_String& Title() const { return fTitle; }
    // Shown in a menu bar in place of an empty title; the pixels are not owned.
    const PF_image& TitleImage() const { return fTitleImage; }
    void SetTitleImage(const PF_image& image) { fTitleImage = image; }
    PF_Font* MenuFont() const { return fFont; }
    int ItemHeight() const { return fItemHeight; }
    int DefaultIconSize() const { return fDefaultIconSize; }
    PF_Point IconSize() const { return fIconSize; }
    void SetIconSize(PF_Point size) { fIconSize = size; }
    bool DrawsCheckMarks() const { return fDrawsCheckMarks; }
    void SetDrawsCheckMarks(bool draws) { fDrawsCheckMarks = draws; }
    bool HasFixedWidth() const { return fFixedWidth; }
    void SetFixedWidth(bool fixed) { fFixedWidth = fixed; }
    void SetGoProc(GoProc proc) { fGoProc = proc; }

    // --- Items ---
    int CountItems() const { return fCount; }
    static constexpr int kInitialCapacity = 8;  // room for items a new menu keeps
    int Capacity() const { return fCapacity; }
    PF_MenuItem* ItemAt(int index);  // null out of range; valid until the list changes
    const PF_MenuItem* ItemAt(int index) const;

    PF_MenuItem* AddItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath);
    // An icon sub-item of the row at `parentIndex` (clamped to the rows there
    // are); null when the menu has no items.
    PF_MenuItem* AddItem(int parentIndex, const char* text, char key, int timerMessage, int command,
                         unsigned modifiers, const char* bindingPath);
    // The index is clamped to 0 ... count.
    PF_MenuItem* InsertItem(int index, const char* text, char key, int command, unsigned modifiers,
                            const char* bindingPath);
    // Before the first item whose text sorts after it in byte order, else at the end.
    PF_MenuItem* AddItemAlphabetically(const char* text, char key, int command, unsigned modifiers,
                                       const char* bindingPath);
    // An item with the title that opens `submenu` (takes ownership).
    void AddSubMenu(const char* title, PF_Menu* submenu);
    // Hands the menu to the last item added (takes ownership); false without items.
    bool SetSubmenuOfLastItem(PF_Menu* submenu);
    // The same for the item at `index`; false (the menu deleted) out of range.
    bool SetSubmenuOfItem(int index, PF_Menu* submenu);
    // Removes the row, its icon sub-items and its submenu; an unknown index is ignored.
    void RemoveItem(int index);
    void RemoveAllItems();  // deletes the items' submenus too
    void ExpandList();      // doubles the room

    // --- Flags (these look into the submenus too) ---
    bool ContainsItem(int command) const;
    void SetEnabled(int command, bool enabled);
    void SetChecked(int command, bool checked);
    void SetChecked(const char* text, bool checked);
    bool IsEnabled(int command) const;
    bool IsChecked(int command) const;
    bool IsShortcutAvailable(char key, unsigned modifiers) const;
    // The item with the command, looked for here and then in the submenus
    // that contain it; null when none does.
    PF_MenuItem* FindItem(int command);

    // --- This menu's own items only ---
    void UncheckAll();
    int FirstChecked() const;  // -1 when none is checked
    int FirstCheckedMsg() const;
    PF_String FirstCheckedLabel() const;
    PF_String ItemLabel(int command) const;

    // --- Owners ---
    PF_Handler* Target() const { return fTarget; }
    void SetTarget(PF_Handler* target) { fTarget = target; }  // not owned
    PF_MenuBar* OwningMenuBar() const { return fMenuBar; }
    void SetOwningMenuBar(PF_MenuBar* bar) { fMenuBar = bar; }  // not owned
    PF_Menu* Supermenu() const { return fSupermenu; }
    PF_PopupMenu* OwningPopup() const { return fPopup; }
    void SetOwningPopup(PF_PopupMenu* popup) { fPopup = popup; }  // not owned

    // Receives a clicked icon sub-item before the menu reacts to the click.
    virtual void OnClickPreAction(int index, PF_MenuItem item);

    // --- The menu as a pop-up (pf_menu_popup.cpp) ---
    static constexpr int kBlinkMessage = -1004;   // one blink step of a chosen item
    static constexpr int kSendNowMessage = -1006; // closes and sends without blinking
    static constexpr int kRelayoutMessage = -1007; // lays a shown menu out anew after its items changed

    // Opens the menu at a point of the window, in a window of its own that
    // stays on the screen; `avoidWidth` is the width of the item that opened a
    // submenu, which opens on its other side when it does not fit beside it.
    // Nothing when the menu is shown already.
    void Go(PF_Wnd* window, PF_Point point, int avoidWidth, int unused = 0);
    void Stop();      // closes the open submenu, then the menu
    void RemoveMe();  // closes this menu
    bool IsShown() const { return Window() != nullptr; }
    // Columns and size for a screen whose free part is `visibleHeight` high;
    // measured with the menu's current font.
    void SizeForScreen(int visibleHeight);
    int Columns() const { return fColumns; }
    int ColumnWidth() const { return fColumnWidth; }
    int ColumnHeight() const { return fColumnHeight; }
    int ItemsPerColumn() const { return fItemsPerColumn; }
    PF_Rect ItemRect(int index) const;
    int PickItem(PF_Point where) const;  // -1 over nothing, a separator or a disabled item
    int HighlightedIndex() const { return fHighlighted; }
    int ChosenIndex() const { return fChosenIndex; }  // the item chosen last; -1 when none
    PF_Menu* OpenSubmenu() const { return fOpenSubmenu; }
    double CloseTime() const { return fCloseTime; }
    void DrawMe();
    // The shortcut text drawn at the right of an item ("Ctrl+Shift+F5"); empty
    // for an item without modifiers or with a key that names no character.
    static std::string ShortcutLabel(const PF_MenuItem& item);
    bool OnMouseMoveFromSubmenu(PF_Point screenPoint, unsigned modifiers, PF_Message* details);
    bool OnMouseMoveFromSupermenu(PF_Point screenPoint, unsigned modifiers, PF_Message* details);

    void HandleMessage(PF_Message* message) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseDownOutside(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnKeyUp(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

private:
    static PF_Rect VisibleFrame(PF_Wnd* window, PF_Point point);
    void Open(PF_Wnd* window, PF_Point point, int avoidWidth);  // lays the menu out and shows it
    void ItemsChanged();
    void Relayout();
    int Measure() const;
    PF_Point LayOutColumns(int visibleHeight);  // the columns and the size they need
    void Place(PF_Wnd* window, PF_Point point, int avoidWidth, const PF_Rect& visible, PF_Point size);
    // The top of each item's row in its column's walk, all in one pass, so that
    // drawing and picking take time in step with the number of items.
    std::vector<int> RowTops() const;
    PF_Rect ItemRectAt(int index, const std::vector<int>& tops) const;
    void CloseOpenSubmenu();
    void TakeOffWindow();  // stops the blink timer and leaves the window
    void TellMenuBarClosed();
    void SetHighlight(int index);
    void StepHighlight(int step);
    void ChooseItem(int index);
    void SendChosen();
    PF_Handler* ChainTarget() const;
    PF_Point ToScreen(PF_Point where) const;
    PF_Point FromScreen(PF_Point screenPoint) const;
    void DrawItem(PF_Graphics* graphics, int index, const PF_Rect& r);
    static void DrawIcon(PF_Graphics* graphics, const PF_image& icon, const PF_Rect& box);

    PF_MenuItem* PlaceItem(int index, PF_MenuItem item);
    void RelinkSubItems();
    void ShiftParentIndexes(int from, int delta);
    void DeleteSubmenus();
    template <typename Visit> void ForEachDeep(Visit visit);

    PF_Handler* fTarget = nullptr;
    PF_MenuBar* fMenuBar = nullptr;
    PF_Menu* fSupermenu = nullptr;
    PF_PopupMenu* fPopup = nullptr;
    PF_String fTitle;
    PF_image fTitleImage;      // empty by default; a resource image's pixels, not owned
    PF_Font* fFont = nullptr;  // not owned
    int fItemHeight = 0;
    int fDefaultIconSize = 0;
    GoProc fGoProc = nullptr;
    PF_Point fIconSize;  // 0 x 0 = no icon column
    int fCount = 0;
    int fCapacity = kInitialCapacity;
    std::vector<PF_MenuItem> fItems;  // reserved to the capacity, so pointers into it hold until it grows
    bool fDrawsCheckMarks = true;
    bool fFixedWidth = false;

    // The pop-up state.
    int fHighlighted = -1;
    PF_Menu* fOpenSubmenu = nullptr;  // not owned: an item's submenu
    int fColumns = 1;
    int fColumnWidth = 0;
    int fItemsPerColumn = 0;
    int fColumnHeight = 0;
    PF_Stopwatch fOpening;  // since the menu opened, until the first press in it
    unsigned fTimerId = 0;
    unsigned fRelayoutTimerId = 0;
    PF_Point fOpenPoint;  // where the menu opened, in its owner window
    int fOpenAvoidWidth = 0;
    int fBlinkCounter = -1;
    bool fChosen = false;
    int fChosenIndex = -1;
    double fCloseTime = 0;  // clock seconds
};
