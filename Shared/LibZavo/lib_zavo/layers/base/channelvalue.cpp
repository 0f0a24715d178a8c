/*
 * Moves a value between a channel and a neutral record, so that callers can copy keys without
 * knowing the channel's class. Both directions switch on the channel's type code and cast to the
 * matching class, so a new channel type needs a case in each. Unknown types read as the defaults
 * and ignore keys.
 */
#include "channelvalue.h"

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"

ChannelValue ChannelValue::At(AnimChannel* c, int frame, bool quantised)
{
    ChannelValue v;
    switch (c->ChannelType()) {
    case CHANNEL_VAL:
        v.n[0] = static_cast<AnimVal*>(c)->GetValue(frame);
        break;
    case CHANNEL_VEC2: {
        const PF_Vector2 p = static_cast<AnimVec2*>(c)->GetValue(frame);
        v.n[0] = p.x;
        v.n[1] = p.y;
        break;
    }
    case CHANNEL_VEC3: {
        const PF_Vector3 p = static_cast<AnimVec3*>(c)->GetValue(frame);
        v.n[0] = p.x;
        v.n[1] = p.y;
        v.n[2] = p.z;
        break;
    }
    case CHANNEL_COLOR: {
        const PF_ColorVector p = static_cast<AnimColor*>(c)->GetValue(frame);
        // Each component comes back as a whole number of 255ths: a byte of 128 reads as 128 / 255,
        // about 0.502.
        if (quantised) {
            const rgb_color bytes = p.AsColorStruct();
            v.n[0] = bytes.r / 255.0f;
            v.n[1] = bytes.g / 255.0f;
            v.n[2] = bytes.b / 255.0f;
            v.n[3] = bytes.a / 255.0f;
            break;
        }
        v.n[0] = p.r;
        v.n[1] = p.g;
        v.n[2] = p.b;
        v.n[3] = p.a;
        break;
    }
    case CHANNEL_BOOL:
        v.b = static_cast<AnimBool*>(c)->GetValue(frame);
        break;
    case CHANNEL_STRING:
        v.s = static_cast<AnimString*>(c)->GetValue(frame);
        break;
    default:
        break;
    }
    return v;
}

// The target channel's type picks the fields, not the type the value was read from. A plain value
// of 5 keyed on a 2D channel becomes (5, 0).
void ChannelValue::KeyAt(AnimChannel* c, int frame) const
{
    switch (c->ChannelType()) {
    case CHANNEL_VAL: static_cast<AnimVal*>(c)->SetValue(frame, n[0]); break;
    case CHANNEL_VEC2: static_cast<AnimVec2*>(c)->SetValue(frame, PF_Vector2(n[0], n[1])); break;
    case CHANNEL_VEC3: static_cast<AnimVec3*>(c)->SetValue(frame, PF_Vector3(n[0], n[1], n[2])); break;
    case CHANNEL_COLOR: static_cast<AnimColor*>(c)->SetValue(frame, PF_ColorVector{n[0], n[1], n[2], n[3]}); break;
    case CHANNEL_BOOL: static_cast<AnimBool*>(c)->SetValue(frame, b); break;
    case CHANNEL_STRING: static_cast<AnimString*>(c)->SetValue(frame, s.Buffer()); break;
    default: break;
    }
}
