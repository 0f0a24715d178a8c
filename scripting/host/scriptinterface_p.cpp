#include "scriptinterface_p.h"

#include "meshlayer.h"
#include "pf_handler.h"
#include "pf_lua.h"
#include "pf_mainthreadhandoff.h"
#include "switchlayer.h"

namespace ScriptInterfacePrivate {

PF_Handler* MainWindow()
{
    return PF_MainThreadHandoff::IsMainThread() ? PF_Lua::gMainWnd : nullptr;
}

PF_Handler* MainLayer()
{
    return PF_MainThreadHandoff::IsMainThread() ? PF_Lua::gMainLayer : nullptr;
}

void SendToMainWindow(int what)
{
    if (PF_Handler* window = MainWindow())
        window->SendMessage(what);
}

void SendToMainWindow(PF_Message* message)
{
    if (PF_Handler* window = MainWindow())
        window->SendMessage(message);
}

void UpdateWarpMeshOf(ZavoLayer* layer)
{
    if (IsVector(layer))
        static_cast<MeshLayer*>(layer)->UpdateWarpMesh(false);
}

bool IsFrameByFrameSwitch(const ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_SWITCH && static_cast<const SwitchLayer*>(layer)->IsFBFLayer();
}

bool IsVector(const ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR;
}

}  // namespace ScriptInterfacePrivate
