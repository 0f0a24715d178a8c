#pragma once

struct lua_State;
class ZavoDoc;
class ZavoLayer;
class ZavoView;

// What a script works with: the document, the view (none for layer scripts),
// the current frame, the layer the script acts on and that layer's frame. Its
// creator deletes it; scripts see it as an object of the type "ScriptInterface".
class ScriptInterface {
public:
    ScriptInterface(ZavoDoc* doc, ZavoView* view);
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // Registers the script type in the state; once per state.
    static void Register(lua_State* state);
    // Pushes the interface as a script object. The returned handle lets the
    // pusher cut the object loose (Detach) before deleting the interface, so a
    // script that kept it finds an empty object instead of freed memory.
    static ScriptInterface** Push(lua_State* state, ScriptInterface* object);
    static void Detach(ScriptInterface** handle) { *handle = nullptr; }

    ZavoDoc* fDoc;
    ZavoView* fView;
    int fFrame;
    ZavoLayer* fLayer;
    int fLayerFrame;

private:
    static ScriptInterface* Checked(lua_State* state);
    static int Index(lua_State* state);
    static int LayerName(lua_State* state);
};
