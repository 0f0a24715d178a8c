/*
 * Clears the layer to the window background colour, if it has graphics, before the base class's
 * own background step.
 */
#include "audiorecordinglayer.h"

#include "pf_colorops.h"
#include "pf_graphics.h"

AudioRecordingLayer::AudioRecordingLayer() : PF_Layer(15) {}

AudioRecordingLayer::~AudioRecordingLayer() = default;

void AudioRecordingLayer::InitBackground()
{
    if (PF_Graphics* g = LayerGraphics())
        g->Clear(PF_ColorOps::WindowBackground);
    PF_Layer::InitBackground();
}
