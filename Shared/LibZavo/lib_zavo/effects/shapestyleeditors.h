#pragma once

#include "pf_rgbcolor.h"  // by value in Editor

class M_ShapeStyle;
class PF_Wnd;
class ZavoDoc;

// The settings dialogs of the shape effects, one per effect id. The dialogs
// belong to the application, above the model: it registers them at start-up
// and M_ShapeStyle::Edit runs the one of its id, so the model never reaches the
// interface. Programs without an interface register none and Edit shows nothing.
// Registration and lookup: main thread only.
class ShapeStyleEditors {
public:
    // Runs the dialog of `effect` modally; the arguments are those of Edit.
    using Editor = void (*)(M_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                            PF_Wnd* owner, ZavoDoc* doc);

    ShapeStyleEditors() = delete;

    // Installs the editor of effect id `id` (null removes it); ids outside the
    // effect table are ignored.
    static void Register(int id, Editor editor);
    // The editor of `id`, or null.
    static Editor Find(int id);
};
