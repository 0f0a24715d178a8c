#include "zavophysicsbody.h"

#include "zavophysicsworld.h"
#include "zavophysicsvectors.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

ZavoPhysicsBody::ZavoPhysicsBody(b2Body* body, const ZavoPhysicsWorld* world, bool wantsStatic)
    : fWantsStatic(wantsStatic), fBody(body), fWorld(world)
{
}

namespace {

bool FiniteMaterial(float density, float friction, float restitution)
{
    return std::isfinite(density) && std::isfinite(friction) && std::isfinite(restitution) && density >= 0.0f;
}

// Materials far past any real one (from a script or a damaged file) would give
// the engine an infinite mass or a friction below none, which stops the
// program inside it or makes the world NaN: they are taken at these limits.
constexpr float kMaxDensity = 1e6f;
constexpr float kMaxFriction = 1e3f;
constexpr float kMaxRestitution = 1e3f;

// The engine stops the program on a body whose mass or turning inertia is not
// finite (a shape too large for its density); each fixture stays far enough
// below that for the sum over a body of many to stay finite.
constexpr float kMaxFixtureMass = 1e30f;

bool EngineAcceptsMass(const b2Shape& shape, float density)
{
    b2MassData mass;
    shape.ComputeMass(&mass, density);
    return std::isfinite(mass.center.x) && std::isfinite(mass.center.y) && std::fabs(mass.mass) <= kMaxFixtureMass &&
           std::fabs(mass.I) <= kMaxFixtureMass;
}

// The points the engine keeps: it welds points closer than half its linear
// slop, then takes their convex hull. Fewer than three hull points, or a hull
// without area, would stop the program inside the engine.
bool EngineAcceptsPolygon(const PF_Vector2* points, int count)
{
    std::vector<PF_Vector2> kept;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (const PF_Vector2& k : kept) {
            const float dx = points[i].x - k.x;
            const float dy = points[i].y - k.y;
            if (dx * dx + dy * dy < weld * weld)
                unique = false;
        }
        if (unique)
            kept.push_back(points[i]);
    }
    if (kept.size() < 3)
        return false;
    std::sort(kept.begin(), kept.end(), [](const PF_Vector2& a, const PF_Vector2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    auto cross = [](const PF_Vector2& o, const PF_Vector2& a, const PF_Vector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<PF_Vector2> hull(2 * kept.size());
    size_t k = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], kept[i]) <= 0.0f)
            --k;
        hull[k++] = kept[i];
    }
    for (size_t i = kept.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], kept[i - 1]) <= 0.0f)
            --k;
        hull[k++] = kept[i - 1];
    }
    const size_t corners = k - 1;
    if (corners < 3)
        return false;
    float doubleArea = 0.0f;
    for (size_t i = 0; i < corners; ++i)
        doubleArea += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return doubleArea > 2.0f * b2_linearSlop * b2_linearSlop;
}

}  // namespace

bool ZavoPhysicsBody::AddPolygon(const PF_Vector2* points, int count, float density, float friction,
                                 float restitution)
{
    return AddPolygon(points, count, density, friction, restitution, Filter());
}

bool ZavoPhysicsBody::AddPolygon(const PF_Vector2* points, int count, float density, float friction,
                                 float restitution, const Filter& filter)
{
    if (fWorld->IsLocked() || count < 3 || count > b2_maxPolygonVertices ||
        !FiniteMaterial(density, friction, restitution))
        return false;
    b2Vec2 vertices[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i) {
        if (!Finite(points[i]))
            return false;
        vertices[i] = ToEngine(points[i]);
    }
    if (!EngineAcceptsPolygon(points, count))
        return false;
    b2PolygonShape shape;
    shape.Set(vertices, count);
    return AddFixture(shape, density, friction, restitution, filter);
}

bool ZavoPhysicsBody::AddCircle(PF_Vector2 centre, float radius, float density, float friction, float restitution)
{
    return AddCircle(centre, radius, density, friction, restitution, Filter());
}

bool ZavoPhysicsBody::AddCircle(PF_Vector2 centre, float radius, float density, float friction, float restitution,
                                const Filter& filter)
{
    if (fWorld->IsLocked() || !Finite(centre) || !std::isfinite(radius) || radius <= 0.0f ||
        !FiniteMaterial(density, friction, restitution))
        return false;
    b2CircleShape shape;
    shape.m_p = ToEngine(centre);
    shape.m_radius = radius;
    return AddFixture(shape, density, friction, restitution, filter);
}

bool ZavoPhysicsBody::AddFixture(const b2Shape& shape, float density, float friction, float restitution,
                                 const Filter& filter)
{
    density = std::min(density, kMaxDensity);
    if (!EngineAcceptsMass(shape, density))
        return false;
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = std::clamp(friction, 0.0f, kMaxFriction);
    def.restitution = std::clamp(restitution, 0.0f, kMaxRestitution);
    def.filter.categoryBits = filter.category;
    def.filter.maskBits = filter.mask;
    def.filter.groupIndex = filter.group;
    def.isSensor = filter.sensor;
    if (!fDeferMass) {
        fBody->CreateFixture(&def);
        return MakeDynamicIfMassive();
    }
    def.density = 0.0f;  // a fixture with density makes the engine recompute the mass
    fBody->CreateFixture(&def)->SetDensity(density);
    return true;
}

void ZavoPhysicsBody::EndFixtures()
{
    if (!fDeferMass)
        return;
    fDeferMass = false;
    fBody->ResetMassData();
    (void)MakeDynamicIfMassive();
}

// The engine gives a dynamic body without mass a mass of 1 and lets it fall; a
// body whose fixtures have no density stays static instead.
bool ZavoPhysicsBody::MakeDynamicIfMassive()
{
    float density = 0.0f;
    for (b2Fixture* f = fBody->GetFixtureList(); f; f = f->GetNext())
        density += f->GetDensity();
    fBody->SetType(!fWantsStatic && density > 0.0f ? b2_dynamicBody : b2_staticBody);
    return true;
}

void ZavoPhysicsBody::ApplyLinearImpulse(PF_Vector2 impulse)
{
    if (Finite(impulse))
        fBody->ApplyLinearImpulseToCenter(ToEngine(impulse), true);
}

void ZavoPhysicsBody::ApplyForce(PF_Vector2 force, PF_Vector2 point)
{
    if (Finite(force) && Finite(point))
        fBody->ApplyForce(ToEngine(force), ToEngine(point), true);
}

bool ZavoPhysicsBody::SetTransform(PF_Vector2 position, float angle)
{
    if (fWorld->IsLocked() || !Finite(position) || !std::isfinite(angle))
        return false;
    fBody->SetTransform(ToEngine(position), angle);
    return true;
}

void ZavoPhysicsBody::SetLinearVelocity(PF_Vector2 velocity)
{
    if (Finite(velocity))
        fBody->SetLinearVelocity(ToEngine(velocity));
}

void ZavoPhysicsBody::SetAngularVelocity(float speed)
{
    if (std::isfinite(speed))
        fBody->SetAngularVelocity(speed);
}

void ZavoPhysicsBody::SetAwake(bool awake)
{
    if (!awake) {
        fBody->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        fBody->SetAngularVelocity(0.0f);
    }
    fBody->SetAwake(awake);  // going to sleep also clears forces and the sleep time
}

PF_Vector2 ZavoPhysicsBody::Position() const
{
    const b2Vec2 p = fBody->GetPosition();
    return PF_Vector2(p.x, p.y);
}

float ZavoPhysicsBody::Angle() const
{
    return fBody->GetAngle();
}

PF_Vector2 ZavoPhysicsBody::LinearVelocity() const
{
    const b2Vec2 v = fBody->GetLinearVelocity();
    return PF_Vector2(v.x, v.y);
}

float ZavoPhysicsBody::Mass() const
{
    return fBody->GetMass();
}

bool ZavoPhysicsBody::IsStatic() const
{
    return fBody->GetType() == b2_staticBody;
}

bool ZavoPhysicsBody::IsAwake() const
{
    return fBody->IsAwake();
}

float ZavoPhysicsBody::AngularVelocity() const
{
    return fBody->GetAngularVelocity();
}

PF_Vector2 ZavoPhysicsBody::WorldCenter() const
{
    const b2Vec2 c = fBody->GetWorldCenter();
    return PF_Vector2(c.x, c.y);
}

int ZavoPhysicsBody::CountFixtures() const
{
    int n = 0;
    for (const b2Fixture* f = fBody->GetFixtureList(); f; f = f->GetNext())
        ++n;
    return n;
}

namespace {

// The engine keeps a body's fixtures newest first.
const b2Fixture* FixtureAt(const b2Body* body, int i)
{
    std::vector<const b2Fixture*> all;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        all.push_back(f);
    const int n = static_cast<int>(all.size());
    return i >= 0 && i < n ? all[static_cast<size_t>(n - 1 - i)] : nullptr;
}

}  // namespace

ZavoPhysicsBody::Filter ZavoPhysicsBody::FixtureFilter(int i) const
{
    Filter filter;
    if (const b2Fixture* f = FixtureAt(fBody, i)) {
        filter.category = f->GetFilterData().categoryBits;
        filter.mask = f->GetFilterData().maskBits;
        filter.group = f->GetFilterData().groupIndex;
        filter.sensor = f->IsSensor();
    }
    return filter;
}

float ZavoPhysicsBody::FixtureRadius(int i) const
{
    const b2Fixture* f = FixtureAt(fBody, i);
    return f && f->GetType() == b2Shape::e_circle ? f->GetShape()->m_radius : 0.0f;
}
