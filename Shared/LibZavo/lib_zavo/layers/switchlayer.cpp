/*
 * Creates, copies and stores switch layers: saving writes the type name before the children, while
 * loading delegates to LoadChildren and always reports success.
 */
#include "switchlayer.h"

#include "zavodocwriter.h"

ZavoLayer* SwitchLayer::newSwitchLayer()
{
    return new SwitchLayer();
}

ZavoLayer* SwitchLayer::Clone() const
{
    return new SwitchLayer(*this);
}

void SwitchLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "SwitchLayer");
    SaveChildren(writer);
}

bool SwitchLayer::LoadSelf(const ZavoDocReader& reader)
{
    LoadChildren(reader);
    return true;
}
