/*
 * Derives world placement on demand by walking up the parents, and keeps the tree and the engine's
 * records in step. No world value is stored: world setters convert through the parent chain into
 * local values and stamp the transform. Tag, activity and component changes reach the engine only
 * after the object's own fields are updated, and template objects make none of those calls.
 */
#include "platform/engine/object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace skarm {

// ---- Transform ----

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

glm::mat4 Transform::localToWorldMatrix() const {
  glm::mat4 m = localMatrix();
  // Each ancestor multiplies from the left, so the nearest parent applies first and the root last.
  for (Object* p = owner_->parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
  return m;
}

Vec3 Transform::positionUnder(const Object& parent) const {
  return Vec3(parent.transform().localToWorldMatrix() * glm::vec4(localPosition_, 1.0f));
}

Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (Object* p = owner_->parent(); p; p = p->parent()) q = p->transform().localRotation_ * q;
  return glm::normalize(q);
}

// Multiplies axis by axis and ignores rotation, so it can differ from the matrix: under a parent
// scaled (2, 1, 1), a child turned 90 degrees about z reports 2 on x, though its y axis is the one
// stretched.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Object* p = owner_->parent(); p; p = p->parent()) s *= p->transform().localScale_;
  return s;
}

void Transform::setPosition(Vec3 world) {
  Object* p = owner_->parent();
  touch();
  if (!p) {
    localPosition_ = world;
    return;
  }
  localPosition_ = Vec3(glm::inverse(p->transform().localToWorldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::setRotation(Quat world) {
  Object* p = owner_->parent();
  touch();
  if (!p) {
    localRotation_ = glm::normalize(world);
    return;
  }
  localRotation_ = glm::normalize(glm::inverse(p->transform().rotation()) * world);
}

void Transform::translate(Vec3 delta, Space space) {
  // The step is turned but not scaled, so its length is in world units whatever the object's
  // scale.
  if (space == Space::Self) delta = rotation() * delta;
  setPosition(position() + delta);
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
  Quat turn = eulerRotation(eulerDegrees);
  if (space == Space::Self) {
    setLocalRotation(localRotation_ * turn);
  } else {
    setRotation(turn * rotation());
  }
}

void Transform::rotate(Vec3 axisOfTurn, float degrees, Space space) {
  Quat turn = angleAxis(degrees, axisOfTurn);
  if (space == Space::Self) {
    setLocalRotation(localRotation_ * turn);
  } else {
    setRotation(turn * rotation());
  }
}

void Transform::rotateAround(Vec3 point, Vec3 axisOfTurn, float degrees) {
  Quat turn = angleAxis(degrees, axisOfTurn);
  // Turns the offset from the point, not the position itself: (3, 0, 0) turned 180 degrees about y
  // around (1, 0, 0) lands on (-1, 0, 0).
  setPosition(point + turn * (position() - point));
  setRotation(turn * rotation());
}

void Transform::lookAt(Vec3 worldPoint, Vec3 up) { setRotation(lookRotation(worldPoint - position(), up)); }

Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(localToWorldMatrix() * glm::vec4(local, 1.0f)); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(world, 1.0f));
}

// ---- Object ----

Object::Object(Engine& engine, std::string name)
    : engine_(&engine),
      id_(engine.nextObjectId()),
      treeStamp_(engine.nextTreeStamp()),
      name_(std::move(name)),
      transform_(*this) {}

void Object::noteTreeChanged() {
  const uint64_t stamp = engine_->nextTreeStamp();
  for (Object* o = this; o; o = o->parent_) o->treeStamp_ = stamp;
}

Object::~Object() {
  components_.clear();
  children_.clear();
}

void Object::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  if (!template_) engine_->onTagChanged(*this, old);
}

void Object::setActive(bool active) {
  if (active == active_) return;
  // The engine hears of a change only when the effective state flips; under an inactive parent the
  // flag changes silently.
  const bool before = activeInHierarchy();
  active_ = active;
  const bool after = activeInHierarchy();
  if (before == after) return;
  if (after) engine_->onActivated(*this);
  else engine_->onDeactivated(*this);
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Object* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a loop
  // Read before detaching, because these walk the old parent chain and the setters below need the
  // world values it gave.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();
  const bool before = activeInHierarchy();

  std::unique_ptr<Object> self = engine_->detachObject(*this);
  parent_ = newParent;
  transform_.touch();
  if (newParent) {
    newParent->children_.push_back(std::move(self));
    newParent->noteTreeChanged();
  } else {
    engine_->adoptRoot(std::move(self));
  }
  if (worldPositionStays) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    // World scale 6 under a parent scale of 2 gives local 3; a zero parent axis keeps the world
    // value instead of dividing by zero.
    Vec3 parentScale = newParent ? newParent->transform_.lossyScale() : Vec3(1);
    auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
    transform_.setLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                              safeDiv(worldScale.z, parentScale.z)});
  }
  const bool after = activeInHierarchy();
  if (before != after) {
    if (after) engine_->onActivated(*this);
    else engine_->onDeactivated(*this);
  }
}

// Follows one name per step: "a/b" finds a, then b inside it. The first live child with a matching
// name is taken for good, so a later namesake is not searched. An empty path gives nullptr.
Object* Object::findChild(std::string_view path) const {
  const Object* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const auto& c : current->children_)
      if (c->name_ == part && !c->destroyed_) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<Object*>(current);
}

Object& Object::createChild(std::string name) { return engine_->createObject(std::move(name), this); }

void Object::attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  Component& c = *component;
  components_.push_back(std::move(component));
  triggerCalls_ |= c.triggerCalls();
  noteTreeChanged();
  // Registered last, so the engine gets a component that already has its object and its place in
  // the list.
  if (!template_) engine_->registerComponent(c);
}

// Rebuilt from scratch, since the OR in attach can add bits but never clear them.
void Object::noteTriggerCalls() {
  uint8_t calls = 0;
  for (const auto& c : components_) calls |= c->triggerCalls();
  triggerCalls_ = calls;
}

}  // namespace skarm
