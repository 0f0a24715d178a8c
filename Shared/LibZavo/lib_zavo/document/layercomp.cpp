#include "layercomp.h"

#include "zavolayer.h"

LayerComp::LayerComp()
    : fUUID(ZavoLayer::NewUUID())
{
}

LayerComp::~LayerComp() = default;
