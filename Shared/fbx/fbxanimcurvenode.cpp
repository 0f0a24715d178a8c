/*
 * Ties one property of an object to the curves of its components. CreateForProperty records the
 * target, makes the channels and registers the node with the layer; GetCurve then makes curves on
 * demand. On writing, the body carries the channels' default values, while the links from curve to
 * node and from node to property go out as connections.
 */
#include "fbxanimcurvenode.h"

#include <string_view>

#include "fbxanimcurve.h"
#include "fbxanimlayer.h"
#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

namespace {

// The short names tools give the curve nodes of the transform.
const char* CurveNodeName(std::string_view property)
{
    if (property == "Lcl Translation")
        return "T";
    if (property == "Lcl Rotation")
        return "R";
    if (property == "Lcl Scaling")
        return "S";
    return nullptr;
}

}  // namespace

FbxAnimCurveNode* FbxAnimCurveNode::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxAnimCurveNode>(scene, name) : nullptr;
}

FbxAnimCurveNode* FbxAnimCurveNode::CreateForProperty(FbxProperty& property, FbxAnimLayer* layer)
{
    FbxObject* target = property.GetFbxObject();
    if (!target || !layer || !layer->GetScene())
        return nullptr;
    // The three transform properties get a one-letter node name; any other property lends the node
    // its own name. fTargetProperty keeps the full name in both cases, because lookup and
    // connections use it.
    const char* shortName = CurveNodeName(property.GetName());
    FbxAnimCurveNode* node = Create(layer->GetScene(), shortName ? shortName : property.GetName());
    node->fTarget = target;
    node->fTargetProperty = property.GetName();
    if (property.GetPropertyDataType() == eFbxDouble3) {
        const FbxDouble3 v = property.GetDouble3();
        // The current values become the channel defaults and no curve exists yet, so a channel
        // that never gets a curve still writes its value.
        node->fChannels = {{"X", v.x, nullptr}, {"Y", v.y, nullptr}, {"Z", v.z, nullptr}};
    } else {
        node->fChannels = {{property.GetName(), property.GetDouble(), nullptr}};
    }
    // An existing node for the same property is not looked for: a second call adds a second node,
    // and FindCurveNode returns the first.
    layer->AddCurveNode(node);
    return node;
}

FbxAnimCurveNode::FbxAnimCurveNode(FbxManager* manager, FbxScene* scene, const char* name)
    : FbxObject(manager, scene, name)
{
}

FbxAnimCurve* FbxAnimCurveNode::GetCurve(const char* channel, bool create)
{
    for (Channel& c : fChannels) {
        if (c.name != channel)
            continue;
        // Without create, a known channel may still return null because it has no curve yet; an
        // unknown channel name returns null either way.
        if (!c.curve && create && GetScene())
            c.curve = FbxAnimCurve::Create(GetScene(), "");
        return c.curve;
    }
    return nullptr;
}

void FbxAnimCurveNode::WriteBody(FbxWriteContext& out) const
{
    out.Out().BeginNode("Properties70");
    for (const Channel& c : fChannels) {
        out.Out().BeginNode("P");
        // This name must match the one used in WriteConnections, for example "d|X", since the
        // curve is connected to the property by it.
        out.Out().AddString("d|" + c.name);
        out.Out().AddString("Number");
        out.Out().AddString("");
        out.Out().AddString("A");
        out.Out().AddDouble(c.defaultValue);
        out.Out().EndNode();
    }
    out.Out().EndNode();
}

void FbxAnimCurveNode::WriteConnections(FbxWriteContext& out) const
{
    if (fTarget)
        out.ConnectProperty(out.IdOf(this), out.IdOf(fTarget), fTargetProperty);
    for (const Channel& c : fChannels)
        if (c.curve)
            out.ConnectProperty(out.IdOf(c.curve), out.IdOf(this), "d|" + c.name);
}

void FbxAnimCurveNode::ForgetObject(FbxObject* gone)
{
    FbxObject::ForgetObject(gone);
    if (gone == fTarget)
        fTarget = nullptr;
    // The channel itself stays with its default value; only the pointer is cleared, so that
    // WriteConnections does not use a curve that is gone.
    for (Channel& c : fChannels)
        if (static_cast<FbxObject*>(c.curve) == gone)
            c.curve = nullptr;
}

}  // namespace zfbx
