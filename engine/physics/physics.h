// 2D physics on Box2D: rigid bodies, colliders (solid or trigger), hinge joints, and a notice
// when an object leaves every camera's view.
//
// What it does: one Box2D world per open scene, made on demand by the first body or collider
// that wakes; it steps at a fixed 50 Hz inside the frame (in its own per-frame step, with at
// most five steps a frame so that a stalled frame does not spiral), then writes the dynamic
// bodies' poses back to their objects. Static colliders follow their objects. Trigger enters
// are delivered after the step to every TriggerListener on both objects.
// What it does not: continuous collision, collision (non-trigger) notices, 3D, joints other
// than the hinge. Box2D stays out of this header; world units are the engine's world units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2Shape;
class b2World;

namespace engine {

class ComponentRegistry;
class Collider2D;
class RigidBody2D;

// What a Box2D body knows of its object: where the physics last put it, so that a move made
// by game code in between is seen and carried over to the body as a teleport.
struct BodyLink {
    GameObject* object = nullptr;
    Vec3 synced;
    float syncedRotation = 0;
};

// Registers RigidBody2D, BoxCollider2D, CircleCollider2D, HingeJoint2D and VisibilityNotice.
void registerPhysics(ComponentRegistry& registry);

// Told when a trigger collider starts to overlap a collider of this object (or when this
// object's trigger starts to overlap another collider).
class TriggerListener {
public:
    virtual ~TriggerListener() = default;
    virtual void onTriggerEnter2D(Collider2D& other) = 0;
};

// Told when the object was seen by a camera and no camera sees it any more.
class VisibilityListener {
public:
    virtual ~VisibilityListener() = default;
    virtual void onBecameInvisible() = 0;
};

// The scene's physics world. Game code rarely touches it; bodies find it themselves.
class PhysicsWorld : public Component {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    static constexpr double kStep = 1.0 / 50.0;
    static constexpr int kMaxStepsPerFrame = 5;

    // The world of the engine's open scene; made (on an object "PhysicsWorld") when missing.
    static PhysicsWorld& of(Engine& engine);

    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 gravity);
    // Steps taken since the world was made (for tests).
    long steps() const { return steps_; }

    void readProperties(const Properties& p) override;
    void awake() override;
    void update() override;
    void onDestroy() override;

    struct Access;

private:
    friend struct Access;
    void step();
    Vec2 gravity_{0, -9.81f};  // before world_: the world is made from it
    std::shared_ptr<b2World> world_;
    std::unique_ptr<struct PhysicsContacts> contacts_;
    double accumulator_ = 0;
    long steps_ = 0;
};

enum class BodyType { Dynamic, Kinematic, Static };

// A rigid body on its object. Its colliders are the Collider2D components on the same object.
class RigidBody2D : public Component {
public:
    ~RigidBody2D() override;
    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType type);
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    float angularVelocity() const;
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    // Moves the body (and its object) at once, as a teleport.
    void setPosition(Vec2 worldPosition);

    void readProperties(const Properties& p) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    b2Body* body();  // made on first use

    struct Access;

private:
    friend struct Access;
    void make();
    void release();
    void applyMass();
    std::weak_ptr<b2World> world_;
    b2Body* body_ = nullptr;
    BodyLink link_;
    BodyType type_ = BodyType::Dynamic;
    float gravityScale_ = 1;
    float linearDamping_ = 0;
    float angularDamping_ = 0.05f;
    float mass_ = 0;  // 0: from the colliders' density (1 with none)
    bool fixedRotation_ = false;
    Vec2 initialVelocity_;
};

// A collider: solid, or a trigger that only reports overlaps. The object's tag is what
// listeners usually test ("EndLine").
class Collider2D : public Component {
public:
    ~Collider2D() override;
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger) { trigger_ = trigger; }
    Vec2 offset() const { return offset_; }
    const std::string& tag() const { return gameObject().tag(); }

    void readProperties(const Properties& p) override;
    void awake() override;
    void onDestroy() override;

    struct Access;

protected:
    virtual void addShape(b2Body& body, Vec2 scale, Vec2 offsetInBody) = 0;
    void attachShape(b2Body& body, const b2Shape& shape);
    Vec2 offset_;
    bool trigger_ = false;
    float density_ = 1;
    float friction_ = 0.4f;
    float restitution_ = 0;
    b2Fixture* fixture_ = nullptr;

private:
    friend struct Access;
    void make();
    std::weak_ptr<b2World> world_;
    b2Body* ownBody_ = nullptr;  // a static body made for a collider without a rigid body
    BodyLink ownLink_;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) { size_ = size; }
    void readProperties(const Properties& p) override;

protected:
    void addShape(b2Body& body, Vec2 scale, Vec2 offsetInBody) override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }
    void readProperties(const Properties& p) override;

protected:
    void addShape(b2Body& body, Vec2 scale, Vec2 offsetInBody) override;

private:
    float radius_ = 0.5f;
};

// A hinge between this object's rigid body and a connected one (or the world when none).
// `anchor` is in this object's local space; with automatic configuration the connected anchor
// is wherever the anchor lies on the connected body when the joint is made, otherwise it is
// `connectedAnchor` in the connected body's local space.
class HingeJoint2D : public Component {
public:
    ~HingeJoint2D() override;
    RigidBody2D* connectedBody() const { return connected_; }
    // Connects (or re-connects) the hinge to `body`.
    void connect(RigidBody2D* body);
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void setAutoConfigureConnectedAnchor(bool on) { autoConfigure_ = on; }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 anchor) { anchor_ = anchor; }
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(Vec2 anchor) { connectedAnchor_ = anchor; }
    bool connected() const { return joint_ != nullptr; }

    void readProperties(const Properties& p) override;
    void start() override;
    void onDestroy() override;

    struct Access;

private:
    friend struct Access;
    void make();
    void release();
    std::weak_ptr<b2World> world_;
    RigidBody2D* connected_ = nullptr;
    b2Joint* joint_ = nullptr;
    Vec2 anchor_;
    Vec2 connectedAnchor_;
    bool autoConfigure_ = true;
    bool made_ = false;
};

// Watches whether any camera sees the object (its position, grown by `extent` world units, or
// by a SpriteRenderer's size when there is one) and tells the VisibilityListeners on the
// object when it was seen and is seen no more.
class VisibilityNotice : public Component {
public:
    bool visible() const { return visible_; }
    void readProperties(const Properties& p) override;
    void update() override;

private:
    bool seenByAnyCamera();
    float extent_ = -1;  // < 0: from the sprite
    bool visible_ = false;
};

}  // namespace engine
