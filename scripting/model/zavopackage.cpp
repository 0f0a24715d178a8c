// The opener of the script package "zavo": the model's classes for scripts.
// The package is declared in parts (zavo_*.pkg) that are generated and built
// apart; this opener registers every type name the parts hand out, then opens
// the parts in the order scripts see their classes registered.
#include "scriptpackages.h"

#include "animchannel.h"
#include "bindingruntime.h"
#include "m_curve.h"
#include "m_mesh3d.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "m_style.h"
#include "trackingpoint.h"
#include "zavolayer.h"

#include <lua.hpp>

#include <initializer_list>

int luaopen_pkg_zavo_settings(lua_State* state);
int luaopen_pkg_zavo_channels(lua_State* state);
int luaopen_pkg_zavo_records(lua_State* state);
int luaopen_pkg_zavo_layers(lua_State* state);
int luaopen_pkg_zavo_layerkinds(lua_State* state);
int luaopen_pkg_zavo_comps(lua_State* state);
int luaopen_pkg_zavo_document(lua_State* state);
int luaopen_pkg_zavo_vector(lua_State* state);
int luaopen_pkg_zavo_rig(lua_State* state);
int luaopen_pkg_zavo_mesh3d(lua_State* state);

namespace {

// Every type the package takes or returns, also those whose classes other
// packages register (a name registered twice keeps its first class) and those
// scripts can only hold and hand back.
const char* const kTypeNames[] = {
    "M_Shape", "PF_Matrix", "LayerComp", "Mesh3DLayer", "M_Material3D", "ZavoGlobals", "PF_String",
    "rgb_color", "BoneLayer", "InsertTextParams", "AnimBool", "M_Mesh3D", "PF_Path", "M_BoneGroup",
    "PF_Message", "ZavoLayerChannel", "PF_Vector3", "M_Point", "AnimVal", "M_Mesh", "uint8",
    "Mesh3DOptions", "M_Bone", "AnimVec2", "ZavoRenderStyle", "InterpSetting", "M_Style", "ImageLayer",
    "ZavoLineRenderStyle", "M_Skeleton", "PF_BBox", "M_Curve", "AnimChannel", "ParticleLayer",
    "AnimString", "AnimColor", "GroupLayer", "ZavoLayerRefSyncOptions", "ZavoPhysicsOptions",
    "PF_Vector2", "ZavoDoc", "ZavoFillRenderStyle", "AudioLayer", "PF_SecureAccess", "M_PointGroup",
    "XGraphics", "MeshLayer", "TrackingPoint", "SwitchLayer", "ZavoLayer", "ZavoLayerRenderStyle",
    "ZavoLayerRef", "AnimVec3", "M_Face3D", "NoteLayer", "PF_ColorVector",
};

// The box hook of the model objects that keep a script mark: the object is
// marked when first handed to scripts, so that its destructor cuts them loose.
template <class T>
void MarkHandedOut(void* object)
{
    static_cast<T*>(object)->fScriptMark.Set();
}

void MarkFacesHandedOut(void*)
{
    M_Mesh3D::sFaceMark.Set();
}

// Channels are handed out as AnimChannel, and many as a class they are not
// (an action as its channel's class).
const char* ChannelClass(const void* object)
{
    switch (static_cast<const AnimChannel*>(object)->ChannelType()) {
    case CHANNEL_VAL:
        return "AnimVal";
    case CHANNEL_VEC2:
        return "AnimVec2";
    case CHANNEL_COLOR:
        return "AnimColor";
    case CHANNEL_BOOL:
        return "AnimBool";
    case CHANNEL_STRING:
        return "AnimString";
    case CHANNEL_VEC3:
        return "AnimVec3";
    default:
        return nullptr;
    }
}

// Layers are handed out as ZavoLayer or as the group holding them; the kinds
// without a class of their own are ZavoLayer to scripts.
const char* LayerClass(const void* object)
{
    switch (static_cast<const ZavoLayer*>(object)->LayerType()) {
    case LT_VECTOR:
        return "MeshLayer";
    case LT_IMAGE:
        return "ImageLayer";
    case LT_GROUP:
        return "GroupLayer";
    case LT_BONE:
        return "BoneLayer";
    case LT_SWITCH:
        return "SwitchLayer";
    case LT_PARTICLE:
        return "ParticleLayer";
    case LT_NOTE:
        return "NoteLayer";
    case LT_3D:
        return "Mesh3DLayer";
    case LT_AUDIO:
        return "AudioLayer";
    default:
        return "ZavoLayer";
    }
}

}  // namespace

int luaopen_pkg_zavo(lua_State* state)
{
    tolua_open(state);
    for (const char* name : kTypeNames)
        tolua_usertype(state, name);
    for (lua_CFunction part : {luaopen_pkg_zavo_settings, luaopen_pkg_zavo_channels, luaopen_pkg_zavo_records,
                               luaopen_pkg_zavo_layers, luaopen_pkg_zavo_layerkinds, luaopen_pkg_zavo_comps, luaopen_pkg_zavo_document,
                               luaopen_pkg_zavo_vector, luaopen_pkg_zavo_rig,
                               luaopen_pkg_zavo_mesh3d})
        part(state);
    // Every channel class satisfies AnimChannel, whose object starts each of them.
    tolua_boxhook(state, "AnimChannel", MarkHandedOut<AnimChannel>);
    tolua_realtype(state, "AnimChannel", ChannelClass);
    tolua_realtype(state, "ZavoLayer", LayerClass);
    tolua_boxhook(state, "M_Point", MarkHandedOut<M_Point>);
    tolua_boxhook(state, "M_Curve", MarkHandedOut<M_Curve>);
    tolua_boxhook(state, "M_Shape", MarkHandedOut<M_Shape>);
    tolua_boxhook(state, "M_Style", MarkHandedOut<M_Style>);
    tolua_boxhook(state, "M_PointGroup", MarkHandedOut<M_PointGroup>);
    tolua_boxhook(state, "M_Bone", MarkHandedOut<M_Bone>);
    tolua_boxhook(state, "M_BoneGroup", MarkHandedOut<M_BoneGroup>);
    tolua_boxhook(state, "M_Skeleton", MarkHandedOut<M_Skeleton>);
    tolua_boxhook(state, "TrackingPoint", MarkHandedOut<TrackingPoint>);
    tolua_boxhook(state, "M_Material3D", MarkHandedOut<M_Material3D>);
    tolua_boxhook(state, "M_Face3D", MarkFacesHandedOut);
    return 1;  // the package's name, as the host passed it
}
