#pragma once
#include "pf_rect.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <memory>

class PF_Font;
class PF_TextControl;
class PF_Wnd;

// What kind of editor a field gets and how it looks.
struct PFi_NativeTextFieldStyle {
    bool fMultiLine = false;
    bool fPassword = false;
    // A read-only field is selectable only: no box, the toolkit's twin of its
    // font, its own text colour; an editable one the toolkit's font on the
    // field's background.
    bool fEditable = true;
    rgb_color fTextColor {};
    const PF_Font* fFont = nullptr;  // not owned
};

// The toolkit's editor laid over a text field while it has the focus: a line
// editor (echoing bullets for passwords) or, multi-line, a plain text editor,
// a child of the window's content view. Tab, Shift-Tab, Return, Enter and
// Escape go to the framework window; the toolkit's own undo and clipboard keys
// work inside. Destroying it removes it. Main thread.
class PFi_NativeTextField {
public:
    virtual ~PFi_NativeTextField();
    virtual PF_String Text() const = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SelectAll() = 0;
    // The clipboard commands of the editor; a cut in a read-only editor copies,
    // a paste there does nothing; a password is neither copied nor cut.
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void MoveCaretToEnd() = 0;
    virtual void* Widget() const = 0;  // the toolkit's editor
};

// Null when the window has no toolkit window. `rect` in window coordinates.
std::unique_ptr<PFi_NativeTextField> PFi_MakeNativeTextField(PF_TextControl& field, PF_Wnd& window, PF_Rect rect,
                                                             const PFi_NativeTextFieldStyle& style);
