#pragma once

#include "zavophysicsworld.h"

class GroupLayer;

// The force fields of a group's physics world: a layer whose body is a sensor
// pushes the bodies it keeps touching with its force vector.
class GroupContactListener : public ZavoContactHandler {
public:
    explicit GroupContactListener(GroupLayer* group) : fGroup(group) {}
    // Applies the sensor layer's force (times 5) at the point, unless that layer
    // is not (or no longer) one of the group's.
    void Persist(ZavoPhysicsBody* sensor, ZavoPhysicsBody* other, PF_Vector2 point) override;

private:
    GroupLayer* fGroup;  // not owned: the group owns the listener
};
