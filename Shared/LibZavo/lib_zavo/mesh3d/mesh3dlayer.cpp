#include "mesh3dlayer.h"

// A copy without the mesh: the owner rebuilds it.
ZavoLayer* Mesh3DLayer::Clone() const
{
    auto* copy = new Mesh3DLayer();
    copy->f3DOptions = f3DOptions;
    return copy;
}
