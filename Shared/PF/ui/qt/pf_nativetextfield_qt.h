#pragma once
#include "pf_rect.h"
#include "pf_string.h"

#include <memory>

class PF_TextControl;
class PF_Wnd;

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
    virtual void MoveCaretToEnd() = 0;
    virtual void* Widget() const = 0;  // the toolkit's editor, for tests
};

// Null when the window has no toolkit window. `rect` in window coordinates.
std::unique_ptr<PFi_NativeTextField> PFi_MakeNativeTextField(PF_TextControl& field, PF_Wnd& window, PF_Rect rect,
                                                             bool multiLine, bool password);
