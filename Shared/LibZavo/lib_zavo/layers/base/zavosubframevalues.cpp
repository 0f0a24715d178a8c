/*
 * Blends channel values by packing each typed value into four floats, so that one loop serves
 * numbers, vectors and colours. Store runs once for each end before Interpolate writes the blend
 * back into the channel. Entries are keyed by the channel's address, so both calls must see the
 * same object.
 */
#include "zavosubframevalues.h"

#include "animcolor.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"

void ZavoSubFrameValues::Store(AnimChannel* channel, bool start)
{
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        v[0] = static_cast<AnimVal*>(channel)->value;
        break;
    case CHANNEL_VEC2: {
        const PF_Vector2 p = static_cast<AnimVec2*>(channel)->value;
        v[0] = p.x;
        v[1] = p.y;
        break;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 p = static_cast<AnimVec3*>(channel)->value;
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        break;
    }
    case CHANNEL_COLOR: {
        const rgb_color c = static_cast<AnimColor*>(channel)->value;
        v[0] = c.r / 255.0f;
        v[1] = c.g / 255.0f;
        v[2] = c.b / 255.0f;
        v[3] = c.a / 255.0f;
        break;
    }
    default:
        // Leaves before the map gains an entry, so Interpolate later finds none and keeps the
        // channel's value.
        return;
    }
    // The first store creates the entry with both ends zero; an end never stored blends as 0.
    Values& values = fValues[channel];
    float* slot = start ? values.start : values.end;
    for (int i = 0; i < 4; ++i)
        slot[i] = v[i];
}

void ZavoSubFrameValues::Interpolate(AnimChannel* channel, float t) const
{
    const auto found = fValues.find(channel);
    if (found == fValues.end())
        return;
    const Values& s = found->second;
    float v[4];
    // Start 10, end 20 and t 0.25 give 12.5; t is not clamped.
    for (int i = 0; i < 4; ++i)
        v[i] = s.start[i] + (s.end[i] - s.start[i]) * t;
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        static_cast<AnimVal*>(channel)->value = v[0];
        break;
    case CHANNEL_VEC2:
        static_cast<AnimVec2*>(channel)->value = PF_Vector2(v[0], v[1]);
        break;
    case CHANNEL_VEC3:
        static_cast<AnimVec3*>(channel)->value = PF_Vector3(v[0], v[1], v[2]);
        break;
    case CHANNEL_COLOR:
        static_cast<AnimColor*>(channel)->value = PF_ColorVector{v[0], v[1], v[2], s.start[3]}.AsColorStruct();
        break;
    default:
        break;
    }
}
