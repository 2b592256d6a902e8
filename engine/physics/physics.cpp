/*
 * Ties scene objects to Box2D: components create bodies, fixtures and joints from their stored
 * settings, and a fixed-step loop copies poses both ways. PhysicsWorld owns the b2World and the
 * components hold it weakly, so their raw Box2D pointers mean something only while that weak
 * pointer has not expired. Each step carries moved objects to their bodies, advances Box2D, writes
 * poses back, and then reports trigger overlaps. Creation is on demand and works in any wake
 * order, because a collider or hinge asks the rigid body for its body, which is made at that
 * moment if needed. Box2D user data leads back from bodies, fixtures and joints to engine code.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"

namespace engine {

namespace {

// Object rotations are in degrees and Box2D angles in radians: divide by this going in, multiply
// coming out. For example, 90 / 57.2958 is about 1.5708.
constexpr float kDegPerRad = 180.0f / std::numbers::pi_v<float>;

b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 fromB2(b2Vec2 v) {
    return {v.x, v.y};
}

b2BodyType toB2(BodyType type) {
    switch (type) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

// Nothing checks the type here, so T must be exactly what was stored: BodyLink for bodies,
// Collider2D for fixtures, HingeJoint2D for joints. User data that was never set comes back as
// null.
template <class T>
T* fromUserData(uintptr_t pointer) {
    return reinterpret_cast<T*>(pointer);
}

// Moves the body to its object when game code moved the object since physics last put it.
void followObject(b2Body& body, BodyLink& link) {
    if (!link.object || link.object->destroyed()) return;
    Vec3 p = link.object->worldPosition();
    float rotation = link.object->worldRotation();
    // Exact float comparison works because `synced` holds values read back from the object itself,
    // so an untouched object compares equal. A change in z alone does not count as a move.
    if (p.x == link.synced.x && p.y == link.synced.y && rotation == link.syncedRotation) return;
    body.SetTransform({p.x, p.y}, rotation / kDegPerRad);
    link.synced = p;
    link.syncedRotation = rotation;
}

}  // namespace

// The Access structs are friends of their classes and let other code in this source file reach one
// private member, without naming Box2D types or helpers as friends in the header.
struct RigidBody2D::Access {
    static void applyMass(RigidBody2D& body) { body.applyMass(); }
};
struct Collider2D::Access {
    static void forget(Collider2D& collider) { collider.fixture_ = nullptr; }
};
struct HingeJoint2D::Access {
    static void forget(HingeJoint2D& hinge) { hinge.joint_ = nullptr; }
};

// Trigger overlaps found during a step, delivered once the step is over (the world is locked
// while Box2D reports them). Also keeps components' pointers to Box2D objects honest when
// Box2D frees a joint or fixture with its body.
struct PhysicsContacts : b2ContactListener, b2DestructionListener {
    // Raw pointers, filled by BeginContact while Box2D steps and emptied by PhysicsWorld::step()
    // right after it.
    std::vector<std::pair<Collider2D*, Collider2D*>> enters;

    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        // One sensor in the pair is enough; contacts between two solid colliders are not recorded.
        if (!a->IsSensor() && !b->IsSensor()) return;
        auto* ca = fromUserData<Collider2D>(a->GetUserData().pointer);
        auto* cb = fromUserData<Collider2D>(b->GetUserData().pointer);
        if (ca && cb) enters.emplace_back(ca, cb);
    }
    // Box2D calls this when a joint dies along with one of its bodies, not when DestroyJoint is
    // called directly; that is why HingeJoint2D::release() clears its own pointer.
    void SayGoodbye(b2Joint* joint) override {
        if (auto* hinge = fromUserData<HingeJoint2D>(joint->GetUserData().pointer))
            HingeJoint2D::Access::forget(*hinge);
    }
    // The same for a fixture that goes with its body. Without it the collider would later try to
    // destroy a fixture that has already been freed.
    void SayGoodbye(b2Fixture* fixture) override {
        if (auto* collider = fromUserData<Collider2D>(fixture->GetUserData().pointer))
            Collider2D::Access::forget(*collider);
    }
};

struct PhysicsWorld::Access {
    // Null once the world component has been destroyed, so callers check the result before making
    // anything.
    static std::shared_ptr<b2World> world(PhysicsWorld& w) { return w.world_; }
};

void registerPhysics(ComponentRegistry& registry) {
    registry.add<PhysicsWorld>("PhysicsWorld");
    registry.add<RigidBody2D>("RigidBody2D");
    registry.add<BoxCollider2D>("BoxCollider2D");
    registry.add<CircleCollider2D>("CircleCollider2D");
    registry.add<HingeJoint2D>("HingeJoint2D");
    registry.add<VisibilityNotice>("VisibilityNotice");
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld()
    : world_(std::make_shared<b2World>(toB2(gravity_))),
      contacts_(std::make_unique<PhysicsContacts>()) {
    // Box2D keeps only a raw pointer to its listeners and does not own them; `contacts_` does.
    world_->SetContactListener(contacts_.get());
    world_->SetDestructionListener(contacts_.get());
}

// Defined here because the unique_ptr to PhysicsContacts needs the complete type, which the header
// only declares.
PhysicsWorld::~PhysicsWorld() = default;

// Looks for the registered world, then for one in the scene, and creates an object only when both
// fail. The b2World is made in the constructor, so the result can be used even before its awake
// has run.
PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* world = engine.unique<PhysicsWorld>(); world && !world->destroyed()) return *world;
    // A scene may carry its own world, not yet asked for.
    PhysicsWorld* world = engine.findFirst<PhysicsWorld>();
    if (!world || world->destroyed())
        world = &engine.createObject("PhysicsWorld").addComponent<PhysicsWorld>();
    // Registering the world lets the next call return at the first check instead of searching
    // again.
    engine.setUnique(world);
    return *world;
}

void PhysicsWorld::setGravity(Vec2 gravity) {
    gravity_ = gravity;
    if (world_) world_->SetGravity(toB2(gravity));
}

void PhysicsWorld::readProperties(const Properties& p) {
    Vec2 g = gravity_;
    if (p.read("gravity", g)) setGravity(g);
}

void PhysicsWorld::awake() {}

void PhysicsWorld::update() {
    if (!world_) return;
    // Time carries over between frames. With 0.05 s gathered, two steps of 0.02 run and about 0.01
    // stays for the next frame; after a 1 s stall, five steps run and the 0.9 left is cut to 0.02.
    accumulator_ += deltaTime();
    int steps = 0;
    while (accumulator_ >= kStep && steps < kMaxStepsPerFrame) {
        step();
        accumulator_ -= kStep;
        ++steps;
    }
    // Time beyond the cap is dropped, not owed: a long stall must not be replayed at speed.
    if (steps == kMaxStepsPerFrame) accumulator_ = std::min(accumulator_, kStep);
}

void PhysicsWorld::step() {
    // Objects moved by game code since the last step carry their bodies along.
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        if (auto* link = fromUserData<BodyLink>(b->GetUserData().pointer)) followObject(*b, *link);
    // 8 velocity and 3 position iterations of the solver. The step length stays constant however
    // long the frame was.
    world_->Step(static_cast<float>(kStep), 8, 3);
    ++steps_;
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        // Objects of static, disabled and sleeping bodies are left as they are. Kinematic bodies
        // are written back just like dynamic ones.
        if (b->GetType() == b2_staticBody || !b->IsEnabled() || !b->IsAwake()) continue;
        auto* link = fromUserData<BodyLink>(b->GetUserData().pointer);
        // The anchor bodies that HingeJoint2D makes for a hinge to the world carry no link, so
        // they have no object to update.
        if (!link || !link->object || link->object->destroyed()) continue;
        b2Vec2 p = b->GetPosition();
        // Physics knows only x and y, so the object's own z is kept.
        link->object->setWorldPosition({p.x, p.y, link->object->worldPosition().z});
        link->object->setWorldRotation(b->GetAngle() * kDegPerRad);
        // Read back from the object rather than copied from the body: a parent's transform may
        // round the value, and the difference would look like a move by game code at the next
        // step.
        link->synced = link->object->worldPosition();
        link->syncedRotation = link->object->worldRotation();
    }
    // Taken into a local list so that listeners run on a fixed set of pairs. The clear() is there
    // because a moved-from vector is not guaranteed to be empty.
    auto enters = std::move(contacts_->enters);
    contacts_->enters.clear();
    auto tell = [](Collider2D& self, Collider2D& other) {
        // Checked at each delivery because a listener told earlier may have destroyed either
        // collider.
        if (self.destroyed() || other.destroyed()) return;
        GameObject& o = self.gameObject();
        // Goes by index and asks for the count each time, since a listener may add components
        // while it is being told.
        for (std::size_t i = 0; i < o.componentCount(); ++i)
            if (auto* listener = dynamic_cast<TriggerListener*>(o.component(i)))
                listener->onTriggerEnter2D(other);
    };
    // Both sides are told, each receiving the other collider, whichever of them is the trigger.
    for (auto [a, b] : enters) {
        tell(*a, *b);
        tell(*b, *a);
    }
}

void PhysicsWorld::onDestroy() {
    engine().clearUnique(this);
    // Bodies and joints hold weak references: once this goes, they stop touching Box2D.
    world_.reset();
}

// ---------------------------------------------------------------- RigidBody2D

RigidBody2D::~RigidBody2D() {
    release();
}

// Only stores values; make() turns them into a body. A `bodyType` that is neither "kinematic" nor
// "static" gives a dynamic body, while an absent one leaves the type unchanged.
void RigidBody2D::readProperties(const Properties& p) {
    std::string type;
    if (p.read("bodyType", type)) {
        if (type == "kinematic")
            type_ = BodyType::Kinematic;
        else if (type == "static")
            type_ = BodyType::Static;
        else
            type_ = BodyType::Dynamic;
    }
    p.read("gravityScale", gravityScale_);
    p.read("linearDamping", linearDamping_);
    p.read("angularDamping", angularDamping_);
    p.read("mass", mass_);
    p.read("fixedRotation", fixedRotation_);
    p.read("velocity", initialVelocity_);
}

void RigidBody2D::awake() {
    make();
}

void RigidBody2D::make() {
    // May be called repeatedly: awake() and each body() call come through here, and only the first
    // success creates a body.
    if (body_ || !attached()) return;
    auto world = PhysicsWorld::Access::world(PhysicsWorld::of(engine()));
    if (!world) return;
    world_ = world;
    b2BodyDef def;
    def.type = toB2(type_);
    Vec3 p = gameObject().worldPosition();
    def.position = {p.x, p.y};
    def.angle = gameObject().worldRotation() / kDegPerRad;
    def.gravityScale = gravityScale_;
    def.linearDamping = linearDamping_;
    def.angularDamping = angularDamping_;
    def.fixedRotation = fixedRotation_;
    def.linearVelocity = toB2(initialVelocity_);
    def.enabled = gameObject().activeInHierarchy();
    // Starting from the current pose keeps followObject() from seeing a move that never happened.
    link_ = {&gameObject(), p, gameObject().worldRotation()};
    // Box2D keeps the address of this member, so the component must stay at the same place in
    // memory until release() destroys the body.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&link_);
    body_ = world->CreateBody(&def);
    applyMass();
}

// Gives a dynamic body its mass: the set `mass_` if positive, otherwise the sum from its fixtures'
// densities. It runs again after each collider is added, because creating a fixture with density
// makes Box2D recompute the mass and overwrite the set one.
void RigidBody2D::applyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    if (mass_ > 0) {
        // The centre of mass is put at the body's origin and the rotational inertia is a tenth of
        // the mass, so mass 2 gets inertia 0.2 whatever the colliders' shapes.
        b2MassData mass{mass_, {0, 0}, mass_ * 0.1f};
        body_->SetMassData(&mass);
        return;
    }
    body_->ResetMassData();
    if (body_->GetMass() <= 0) {
        // A body with no collider (or only weightless ones) still moves, as one of mass 1.
        b2MassData one{1, {0, 0}, 0.1f};
        body_->SetMassData(&one);
    }
}

b2Body* RigidBody2D::body() {
    make();
    // Joints and colliders made right after game code moved the object must see the new pose.
    if (body_ && !world_.expired()) followObject(*body_, link_);
    return body_;
}

// Reached from both onDestroy() and the destructor; the cleared pointer makes the second call do
// nothing. If the world is already gone, its bodies went with it and only the pointer is dropped.
// DestroyBody also takes the fixtures and joints, whose components learn of it through SayGoodbye.
void RigidBody2D::release() {
    if (!body_) return;
    if (auto world = world_.lock()) world->DestroyBody(body_);
    body_ = nullptr;
}

void RigidBody2D::onEnable() {
    // `body_` may outlive the b2World as a bare pointer, so it is used only after the expiry
    // check. The same test guards the setters and getters below.
    if (body_ && !world_.expired()) body_->SetEnabled(true);
}
void RigidBody2D::onDisable() {
    if (body_ && !world_.expired()) body_->SetEnabled(false);
}
void RigidBody2D::onDestroy() {
    release();
}

void RigidBody2D::setBodyType(BodyType type) {
    type_ = type;
    if (body_ && !world_.expired()) body_->SetType(toB2(type));
}

Vec2 RigidBody2D::velocity() const {
    if (!body_ || world_.expired()) return initialVelocity_;
    return fromB2(body_->GetLinearVelocity());
}

void RigidBody2D::setVelocity(Vec2 velocity) {
    // Kept even without a body, so a velocity set before awake becomes the starting velocity in
    // make().
    initialVelocity_ = velocity;
    if (body_ && !world_.expired()) body_->SetLinearVelocity(toB2(velocity));
}

// In degrees per second, and 0 while there is no body.
float RigidBody2D::angularVelocity() const {
    if (!body_ || world_.expired()) return 0;
    return body_->GetAngularVelocity() * kDegPerRad;
}

void RigidBody2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_ && !world_.expired()) body_->SetGravityScale(scale);
}

void RigidBody2D::setPosition(Vec2 worldPosition) {
    gameObject().setWorldPosition(
        {worldPosition.x, worldPosition.y, gameObject().worldPosition().z});
    if (body_ && !world_.expired()) {
        body_->SetTransform(toB2(worldPosition), body_->GetAngle());
        // Marks the new position as already known, so the next step does not teleport the body
        // again. `syncedRotation` is left alone, so a rotation made by game code is still picked
        // up.
        link_.synced = gameObject().worldPosition();
    }
}

// ---------------------------------------------------------------- Collider2D

Collider2D::~Collider2D() = default;

void Collider2D::readProperties(const Properties& p) {
    p.read("offset", offset_);
    p.read("isTrigger", trigger_);
    p.read("density", density_);
    p.read("friction", friction_);
    p.read("restitution", restitution_);
}

void Collider2D::awake() {
    make();
}

void Collider2D::make() {
    if (fixture_) return;
    b2Body* body = nullptr;
    RigidBody2D* rb = gameObject().getComponent<RigidBody2D>();
    if (rb) {
        // Makes the body now if the rigid body has not woken yet, so the order in which the two
        // components wake does not matter.
        body = rb->body();
        world_ = PhysicsWorld::Access::world(PhysicsWorld::of(engine()));
    } else {
        // A collider alone is a static one that follows its object.
        auto world = PhysicsWorld::Access::world(PhysicsWorld::of(engine()));
        if (!world) return;
        world_ = world;
        b2BodyDef def;
        def.type = b2_staticBody;
        Vec3 p = gameObject().worldPosition();
        def.position = {p.x, p.y};
        def.angle = gameObject().worldRotation() / kDegPerRad;
        // With this link, step() moves the static body whenever game code moves the object.
        ownLink_ = {&gameObject(), p, gameObject().worldRotation()};
        def.userData.pointer = reinterpret_cast<uintptr_t>(&ownLink_);
        ownBody_ = world->CreateBody(&def);
        body = ownBody_;
    }
    if (!body) return;
    Vec2 scale = gameObject().worldScale();
    // Sizes need a positive scale, while the offset keeps the sign so that a mirrored object
    // mirrors its collider. With scale (-2, 1) and offset (0.5, 0), the shape is scaled by (2, 1)
    // and sits at (-1, 0). The scale is read once, when the fixture is made.
    addShape(*body, {std::fabs(scale.x), std::fabs(scale.y)},
             {offset_.x * scale.x, offset_.y * scale.y});
    if (rb) RigidBody2D::Access::applyMass(*rb);
}

// A collider with its own body destroys that body; one on a rigid body removes only its fixture.
// If the rigid body went first, SayGoodbye has already cleared `fixture_` and neither branch runs.
void Collider2D::onDestroy() {
    auto world = world_.lock();
    if (!world) return;
    if (ownBody_) {
        world->DestroyBody(ownBody_);  // frees the fixture too
        ownBody_ = nullptr;
        fixture_ = nullptr;
    } else if (fixture_) {
        fixture_->GetBody()->DestroyFixture(fixture_);
        fixture_ = nullptr;
    }
}

// Box2D clones the shape, so callers may pass one from the stack. The density, friction,
// restitution and trigger values are copied into the fixture here.
void Collider2D::attachShape(b2Body& body, const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density_;
    def.friction = friction_;
    def.restitution = restitution_;
    def.isSensor = trigger_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixture_ = body.CreateFixture(&def);
}

void BoxCollider2D::readProperties(const Properties& p) {
    Collider2D::readProperties(p);
    p.read("size", size_);
}

void BoxCollider2D::addShape(b2Body& body, Vec2 scale, Vec2 offsetInBody) {
    b2PolygonShape shape;
    // SetAsBox takes half sizes: size 1 at scale 2 gives 1. The 0.001 floor keeps a zero size or
    // scale from producing a degenerate polygon.
    shape.SetAsBox(std::max(0.001f, size_.x * scale.x / 2), std::max(0.001f, size_.y * scale.y / 2),
                   toB2(offsetInBody), 0);
    attachShape(body, shape);
}

void CircleCollider2D::readProperties(const Properties& p) {
    Collider2D::readProperties(p);
    p.read("radius", radius_);
}

void CircleCollider2D::addShape(b2Body& body, Vec2 scale, Vec2 offsetInBody) {
    b2CircleShape shape;
    // A circle cannot stretch into an ellipse, so the larger scale wins: radius 0.5 at scale (2,
    // 3) becomes 1.5.
    shape.m_radius = std::max(0.001f, radius_ * std::max(scale.x, scale.y));
    shape.m_p = toB2(offsetInBody);
    attachShape(body, shape);
}

// ---------------------------------------------------------------- HingeJoint2D

HingeJoint2D::~HingeJoint2D() {
    release();
}

void HingeJoint2D::readProperties(const Properties& p) {
    p.ref("connectedBody", connected_);
    p.read("anchor", anchor_);
    p.read("connectedAnchor", connectedAnchor_);
    p.read("autoConfigureConnectedAnchor", autoConfigure_);
}

void HingeJoint2D::start() {
    // Joints wait for start so that every body of the scene (and of a fresh copy) exists.
    if (!made_) make();
}

void HingeJoint2D::connect(RigidBody2D* body) {
    connected_ = body;
    // The old joint must go first, since make() overwrites `joint_`. A null `body` hinges the
    // object to the world.
    release();
    make();
}

void HingeJoint2D::make() {
    // Set before anything can fail, so start() does not repeat an attempt already made by
    // connect(), whether it succeeded or not. A later connect() does try again.
    made_ = true;
    auto* own = gameObject().getComponent<RigidBody2D>();
    if (!own) {
        logWarning("HingeJoint2D on \"" + gameObject().name() + "\" has no rigid body");
        return;
    }
    // body() also brings the body to its object's current pose, which the anchor calculations
    // below depend on.
    b2Body* a = own->body();
    if (!a) return;
    auto world = PhysicsWorld::Access::world(PhysicsWorld::of(engine()));
    if (!world) return;
    world_ = world;
    b2Body* b = nullptr;
    if (connected_ && !connected_->destroyed()) b = connected_->body();
    if (!b) {
        // Hinged to the world: a static anchor body at the hinge.
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = a->GetWorldPoint(toB2(anchor_));
        b = world->CreateBody(&def);
    }
    Vec2 scale = gameObject().worldScale();
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // Bodies know nothing of object scale, so the anchor is scaled here, as collider offsets are.
    def.localAnchorA = {anchor_.x * scale.x, anchor_.y * scale.y};
    // Takes the anchor from body A to world space and then into body B's space, so the two points
    // coincide at first and the joint does not jerk. With unrotated bodies, A at (0, 0), anchor
    // (0, 1) and B at (3, 1), the result is (-3, 0).
    def.localAnchorB = autoConfigure_ ? b->GetLocalPoint(a->GetWorldPoint(def.localAnchorA))
                                      : toB2(connectedAnchor_);
    // Makes the bodies' relative angle at this moment the joint's zero angle.
    def.referenceAngle = b->GetAngle() - a->GetAngle();
    // The two hinged bodies pass through each other instead of colliding.
    def.collideConnected = false;
    // Lets SayGoodbye find this component when either body is destroyed.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    joint_ = world->CreateJoint(&def);
}

void HingeJoint2D::release() {
    if (!joint_) return;
    if (auto world = world_.lock()) world->DestroyJoint(joint_);
    joint_ = nullptr;
}

void HingeJoint2D::onDestroy() {
    release();
}

// ---------------------------------------------------------------- VisibilityNotice

void VisibilityNotice::readProperties(const Properties& p) {
    p.read("extent", extent_);
}

// Tests an upright box around the object against each active camera's view; the object's rotation
// is ignored. With a negative `extent_` the box comes from the sprite, or shrinks to a point when
// there is none.
bool VisibilityNotice::seenByAnyCamera() {
    Vec3 p = gameObject().worldPosition();
    Vec2 half{extent_, extent_};
    if (extent_ < 0) {
        half = {0, 0};
        if (auto* sprite = gameObject().getComponent<SpriteRenderer>()) {
            Vec2 s = gameObject().worldScale();
            half = {std::fabs(sprite->size().x * s.x) / 2, std::fabs(sprite->size().y * s.y) / 2};
        }
    }
    for (Camera* camera : engine().cameras()) {
        if (!camera->isActiveAndEnabled()) continue;
        RectF view = camera->viewRect();
        // Touching edges count as seen: with a view from x 0 to 10, an object at 10.5 with half
        // width 0.5 still reaches 10.
        if (p.x + half.x >= view.x && p.x - half.x <= view.x + view.w && p.y + half.y >= view.y &&
            p.y - half.y <= view.y + view.h)
            return true;
    }
    return false;
}

// Reports only the change from seen to unseen, so an object that no camera has seen yet causes no
// notice.
void VisibilityNotice::update() {
    bool seen = seenByAnyCamera();
    if (seen) {
        visible_ = true;
        return;
    }
    if (!visible_) return;
    // Cleared before the listeners run, so the notice comes once until a camera sees the object
    // again.
    visible_ = false;
    GameObject& o = gameObject();
    for (std::size_t i = 0; i < o.componentCount(); ++i)
        if (auto* listener = dynamic_cast<VisibilityListener*>(o.component(i)))
            listener->onBecameInvisible();
}

}  // namespace engine
