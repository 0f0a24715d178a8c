/*
 * Pushes a body with the sensor layer's force vector, at the given point, once that layer is found
 * in the group; a vector of (2, -1) is applied as (10, -5).
 */
#include "groupcontactlistener.h"

#include "grouplayer.h"
#include "zavophysicsbody.h"

namespace {

constexpr float kPhysicsScale = 5.0f;  // physics units per layer unit

}  // namespace

void GroupContactListener::Persist(ZavoPhysicsBody* sensor, ZavoPhysicsBody* other, PF_Vector2 point)
{
    if (!sensor || !other)
        return;
    const auto* layer = static_cast<const ZavoLayer*>(sensor->Owner());
    if (!layer || !fGroup->IsLayerValid(layer))
        return;
    const PF_Vector2 f = layer->fPhysicsOptions.fForceVector.value;
    other->ApplyForce(PF_Vector2(f.x * kPhysicsScale, f.y * kPhysicsScale), point);
}
