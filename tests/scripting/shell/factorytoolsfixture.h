#pragma once
// The factory tool scripts, loaded as the application loads them, on a new
// document of one vector layer; the canvas's calls made with synthetic mouse
// and key records.
#include "scriptmanager.h"

#include "keyevent.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "mouseevent.h"
#include "pf_lua.h"
#include "scriptinterface.h"
#include "scriptlock.h"
#include "scripttestsupport.h"
#include "zavodoc.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <clocale>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

struct Drag {
    PF_Vector2 from, to;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
};

class FactoryToolsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        std::setlocale(LC_NUMERIC, "C");
        fHost.SetUserPrefs(&fPrefs);
        fHost.SetScriptFolders(ZAVO_FACTORY_SCRIPTS, "");
        fHost.ReloadScripts();
        // A new document: one vector layer, selected.
        fDoc.SetShape(640, 480);
        fLayer = new MeshLayer;
        fLayer->SetName("Layer 1");
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer, false, true);
    }

    // Presses at `from`, moves through `path` (halfway when empty) to `to`,
    // releases there: the canvas's calls, each with a fresh interface as the
    // canvas makes one.
    void DragWith(const char* tool, const Drag& drag, std::vector<PF_Vector2> path = {}, float pressure = 1)
    {
        MouseEvent event;
        event.altKey = drag.alt;
        event.shiftKey = drag.shift;
        event.ctrlKey = drag.ctrl;
        event.penPressure = pressure;
        event.startVec = event.drawingStartVec = drag.from;
        if (path.empty())
            path.push_back({(drag.from.x + drag.to.x) / 2, (drag.from.y + drag.to.y) / 2});
        path.push_back(drag.to);
        Call(tool, "OnMouseDown", event, drag.from);
        for (const PF_Vector2& at : path)
            Call(tool, "OnMouseMoved", event, at);
        Call(tool, "OnMouseUp", event, drag.to);
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    void Click(const char* tool, PF_Vector2 at, bool shift = false) { DragWith(tool, {at, at, false, shift}); }

    // A key press for the tool; whether the tool took it.
    bool Key(const char* tool, int code, int modifiers = 0)
    {
        ScriptInterface context(&fDoc, nullptr);
        KeyEvent key(nullptr, code, modifiers);
        bool handled = false;
        EXPECT_TRUE(fHost.CallMethod(tool, "OnKeyDown", context, key, "KeyEvent", &handled)) << tool;
        EXPECT_TRUE(Console().empty()) << Console().front();
        return handled;
    }

    // Sets a tool option as the options bar does.
    void SetOption(const char* tool, const char* key, double value)
    {
        RunLua(std::string(tool) + ":SetOption('" + key + "', " + std::to_string(value) + ")");
    }
    void SetOption(const char* tool, const char* key, bool value)
    {
        RunLua(std::string(tool) + ":SetOption('" + key + "', " + (value ? "true" : "false") + ")");
    }
    // An entry typed into one of the tool's fields that show the document.
    template <typename Value>
    void Type(const char* tool, const char* key, Value value)
    {
        ScriptInterface context(&fDoc, nullptr);
        ASSERT_EQ(fHost.PrepareToCallObject(tool, "ApplyOption"), 0);
        fHost.PushUserTypeArg(&context, "ScriptInterface");
        lua_pushstring(fHost.State(), key);
        fHost.AddArgument();
        if constexpr (std::is_same_v<Value, bool>) {
            lua_pushboolean(fHost.State(), value);
            fHost.AddArgument();
        } else if constexpr (std::is_arithmetic_v<Value>) {
            fHost.PushNumberArg(value);
        } else {
            lua_pushstring(fHost.State(), value);
            fHost.AddArgument();
        }
        fHost.CompleteCall();
        ASSERT_TRUE(Console().empty()) << Console().front();
    }
    void RunLua(const std::string& code)
    {
        ScriptLock lock;
        ASSERT_EQ(luaL_dostring(fHost.State(), code.c_str()), 0) << lua_tostring(fHost.State(), -1);
    }

    // The mesh of the drawing: the document's first layer as it is now (an
    // undo replaces the layer) unless a bone layer took it in.
    M_Mesh& Mesh()
    {
        ZavoLayer* first = fDoc.Layer(0);
        return first->LayerType() == LT_VECTOR ? *static_cast<MeshLayer*>(first)->Mesh() : *fLayer->Mesh();
    }
    int CountSelected()
    {
        int count = 0;
        for (int i = 0; i < Mesh().CountPoints(); ++i)
            count += Mesh().Point(i)->fSelected ? 1 : 0;
        return count;
    }
    std::vector<PF_Vector2> Positions()
    {
        std::vector<PF_Vector2> positions;
        for (int i = 0; i < Mesh().CountPoints(); ++i)
            positions.push_back(Mesh().Point(i)->fPos);
        return positions;
    }
    // Where two document texts part, for failure messages.
    static std::string Parting(const std::string& a, const std::string& b)
    {
        const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
        const auto from = at - std::min<std::ptrdiff_t>(at - a.begin(), 200);
        return std::string(from, at + std::min<std::ptrdiff_t>(a.end() - at, 200));
    }
    // Expects the document as its text `before` was, else shows where it parts.
    void ExpectState(const std::string& before, const std::string& what = "")
    {
        const std::string now = State();
        EXPECT_TRUE(now == before) << what << ": " << Parting(now, before);
    }
    // The whole document as its saved text, dates left out.
    std::string State()
    {
        ZavoDocWriter writer(false);
        fDoc.SaveToWriter(writer, nullptr, false, nullptr, 0);
        static const std::regex dates("\"(created_date|modified_date)\":\"[^\"]*\"");
        return std::regex_replace(std::string(writer.text()), dates, "");
    }

    PF_Message fPrefs;  // outlives the host, which saves into it last
    ScriptManager fHost;
    ZavoDoc fDoc;
    MeshLayer* fLayer = nullptr;

    // A tool may leave out the move and release methods; errors inside any
    // reach the console.
    void Call(const char* tool, const char* method, MouseEvent& event, PF_Vector2 at)
    {
        ScriptInterface context(&fDoc, nullptr);
        event.vec = event.drawingVec = at;
        const bool called = fHost.CallMethod(tool, method, context, event, "MouseEvent");
        if (std::string(method) == "OnMouseDown") {
            ASSERT_TRUE(called) << tool << method;
        }
    }
};

inline void ExpectNear(PF_Vector2 actual, PF_Vector2 expected, const char* what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}
