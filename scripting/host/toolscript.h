#pragma once

#include "pf_baseimage.h"
#include "pf_cursor.h"
#include "pf_rgbcolor.h"
#include "script.h"

#include <memory>

struct KeyEvent;
class ScriptInterface;
class ZavoView;

// An entry of the tool palette: a tool script, or a spacer between tools
// (no file, no table). The palette shows its icon and label; the canvas
// calls its table's mouse, key and drawing methods.
class ToolScript : public Script {
public:
    explicit ToolScript(ScriptManager* manager);
    ~ToolScript() override;

    // Script::Load, then the label, the mouse-move and icon switches and
    // whether the tool is a button (no "OnMouseDown").
    int Load(const char* tableName) override;

    // A key press for the tool, unless the current layer is locked (which
    // alerts); the call ends with a step of the collector. True when the
    // tool's "OnKeyDown" answered true: it took the key.
    bool OnKeyDown(ScriptInterface* context, KeyEvent* event);
    // The tool-options bar: the tool's "UpdateWidgets", then ZAVO's
    // "RunUpdateTable" where scripts added one.
    void UpdateWidgets(ScriptInterface* context);
    // The tool's overlay on a canvas, drawn by its "DrawMe" when it has one.
    // A drawing stopped for running on is left out until the tool is chosen
    // again (fDrawingStopped cleared).
    void DrawMe(ScriptInterface* context, ZavoView* view);

    bool fSpacer = false;
    // Run once as a command instead of becoming the current tool.
    bool fButton = false;
    PF_String fLabel = "<No Label>";
    bool fNonDragMouseMove = false;
    bool fDrawingStopped = false;
    bool fColorizeIcon = false;
    PF_String fGroupDisplayName;
    int fKey = 0;
    int fModifiers = 0;
    rgb_color fColor;
    PF_BaseImage fIcon;
    PF_BaseImage fLargeIcon;
    std::unique_ptr<PF_Cursor> fCursor;
    // The palette group's key text ("/Tools/Group/Other=Other"); empty for
    // tools no layout names.
    PF_String fGroupKey;

private:
    // Whether the table lacks a function "OnMouseDown", also through the
    // tables it inherits from; calls no script.
    bool HasNoMouseDown() const;
};
