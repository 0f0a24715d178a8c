/*
 * Supplies construction, copying and the bare JSON type name of the audio layer; loading reads
 * nothing and succeeds.
 */
#include "audiolayer.h"

#include "zavodocwriter.h"

AudioLayer::AudioLayer() = default;

ZavoLayer* AudioLayer::newAudioLayer()
{
    return new AudioLayer();
}

ZavoLayer* AudioLayer::Clone() const
{
    return new AudioLayer(*this);
}

void AudioLayer::SaveSelf(ZavoDocWriter& writer)
{
    writer.writeValue("type", "AudioLayer");
}

bool AudioLayer::LoadSelf(const ZavoDocReader&)
{
    return true;
}
