/*
 * Owns the object trees of a running program and drives them one frame at a time. Scene,
 * persistent and template roots sit in separate owning lists, and the other lists hold plain
 * pointers into those trees: frame components, routine owners, the tag index and the destroy
 * queues. Destruction therefore has two stages. destroy() marks and queues, and flushDestroyed()
 * later announces the loss, clears the plain pointers and frees the memory. A scene switch asked
 * for through loadScene() likewise waits for the end of step(). While building_ is set, new
 * objects do not wake; switchScene() wakes the finished scene afterwards.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/fields.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// Points a copy's references into its own tree: every reference a component declares, so
// a field added later is copied right without anyone remembering to.
class RemapVisitor final : public ReferenceVisitor {
 public:
  using ReferenceVisitor::field;
  explicit RemapVisitor(const ReferenceMap& map) : map_(map) {}
  // Button actions hold their target as a plain field, so it is mapped here directly; the typed
  // slots below remap themselves.
  void field(const char*, std::vector<NamedAction>& actions) override {
    for (NamedAction& a : actions) a.target = map_.map(a.target);
  }
  void reference(const char*, ReferenceSlot& slot) override { slot.remap(map_); }
  void referenceList(const char*, ReferenceListSlot& slot) override { slot.remap(map_); }

 private:
  const ReferenceMap& map_;
};

}  // namespace

Engine::Engine() {
  logSink_ = [](const std::string& line) { std::printf("log %s\n", line.c_str()); };
  errorSink_ = [](const std::string& line) { std::fprintf(stderr, "error: %s\n", line.c_str()); };
}

Engine::~Engine() {
  // Objects go first: their components may still talk to the systems while they leave.
  destroyQueue_.clear();
  // The trees are freed while systems_ is still filled, because a component's destructor may call
  // into a system.
  sceneRoots_.clear();
  templates_.clear();
  persistentRoots_.clear();
  systems_.clear();
}

void Engine::log(std::u16string_view line) { log(std::string_view(toUtf8(line))); }
// A line is dropped quietly when the sink is empty.
void Engine::log(std::string_view line) {
  if (logSink_) logSink_(std::string(line));
}
void Engine::logError(std::string_view line) {
  if (errorSink_) errorSink_(std::string(line));
}

// Both sides are kept at 1 or more, so a 0 x 0 window counts as 1 x 1 and an aspect ratio never
// divides by zero.
void Engine::setScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

// ---- scenes ----

void Engine::registerScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool Engine::hasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::vector<std::string> Engine::sceneNames() const {
  std::vector<std::string> names;
  for (const auto& [name, builder] : builders_) names.push_back(name);
  return names;
}

// Only notes the name; endOfFrame() does the switch, so the caller's objects live on until then. A
// second request in the same frame replaces the first. Unknown names are refused here, which
// leaves the current scene running.
void Engine::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    logError("there is no scene named \"" + std::string(name) + "\"");
    return;
  }
  pendingScene_ = std::string(name);
}

// Switches before it returns: the old scene's objects are already freed by then, so pointers to
// them must not be used afterwards.
bool Engine::loadSceneNow(std::string_view name) {
  if (!hasScene(name)) {
    logError("there is no scene named \"" + std::string(name) + "\"");
    return false;
  }
  switchScene(std::string(name));
  return true;
}

void Engine::dontDestroyOnLoad(Object& object) {
  if (object.template_ || object.persistent_) return;
  if (object.parent_) object.setParent(nullptr, true);
  // Ownership moves from one list to the other while the object stays at its address, so pointers
  // to it remain valid. An object that is not a scene root at this point is left as it was.
  auto it = std::find_if(sceneRoots_.begin(), sceneRoots_.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == sceneRoots_.end()) return;
  object.persistent_ = true;
  persistentRoots_.push_back(std::move(*it));
  sceneRoots_.erase(it);
}

void Engine::switchScene(const std::string& name) {
  for (auto& root : sceneRoots_) destroy(*root);
  // Template roots are queued by hand, without the disable calls; announceDestroyed() skips them
  // too, since a template does not live in the scene.
  for (auto& root : templates_) {
    root->destroyed_ = true;
    root->noteTreeChanged();
    destroyQueue_.push_back(root.get());
  }
  // The old scene hears its onDestroy calls and is freed before the builder runs, so old and new
  // objects do not meet.
  flushDestroyed();
  sceneRoots_.clear();
  templates_.clear();

  activeScene_ = name;
  for (auto& s : systems_) s->onSceneLoading(*this, name);
  // Holds back awake and onEnable in registerComponent(), onActivated() and instantiate(), so no
  // component wakes while the builder is still setting fields.
  building_ = true;
  try {
    builders_.at(name)(*this);
  } catch (const std::exception& e) {
    // A builder that throws does not end the program: what it had made so far stays, and is woken
    // and announced like a complete scene.
    logError("building the scene " + name + " failed: " + e.what());
  }
  building_ = false;
  // Awake everything the builder made, in creation order, once all fields are set.
  std::vector<Object*> roots;
  // Awake may create further roots and so reallocate sceneRoots_, hence the walk over a copy.
  // Roots made during the walk wake by themselves, as building_ is already off.
  for (auto& root : sceneRoots_) roots.push_back(root.get());
  for (Object* root : roots) awakeTree(*root);
  for (auto& s : systems_) s->onSceneLoaded(*this);
  if (sceneChanged_) sceneChanged_(name);
}

// ---- objects ----

Object& Engine::createObject(std::string name, Object* parent) {
  auto object = std::make_unique<Object>(*this, std::move(name));
  Object& ref = *object;
  if (parent) {
    ref.parent_ = parent;
    // A child made under a template is a template too, which keeps it out of the onDestroy calls
    // and the disable calls of destroy().
    ref.template_ = parent->template_;
    parent->children_.push_back(std::move(object));
    parent->noteTreeChanged();
  } else {
    sceneRoots_.push_back(std::move(object));
  }
  return ref;
}

Object& Engine::createTemplate(std::string name) {
  auto object = std::make_unique<Object>(*this, std::move(name));
  // Templates live in their own list, which forEachObject() does not walk, so find() does not
  // return them.
  object->template_ = true;
  Object& ref = *object;
  templates_.push_back(std::move(object));
  return ref;
}

std::unique_ptr<Object> Engine::detachObject(Object& object) {
  // The parent is asked first because a template's child carries template_ as well, yet is owned
  // by its parent and not by templates_. The caller receives ownership; null means the object was
  // not in the list its flags point to.
  auto& container = object.parent_       ? object.parent_->children_
                    : object.template_   ? templates_
                    : object.persistent_ ? persistentRoots_
                                         : sceneRoots_;
  auto it = std::find_if(container.begin(), container.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == container.end()) return nullptr;
  std::unique_ptr<Object> owned = std::move(*it);
  container.erase(it);
  if (object.parent_) object.parent_->noteTreeChanged();
  object.parent_ = nullptr;
  return owned;
}

void Engine::adoptRoot(std::unique_ptr<Object> object) {
  if (!object) return;
  // Chooses by the same flags as detachObject(), so that a later detach looks in the right list.
  if (object->template_) templates_.push_back(std::move(object));
  else if (object->persistent_) persistentRoots_.push_back(std::move(object));
  else sceneRoots_.push_back(std::move(object));
}

void Engine::copyTree(const Object& original, Object& copy, ReferenceMap& map,
                      std::vector<std::pair<Component*, Component*>>& pairs) {
  // Fills the map with old and new addresses and collects the component pairs, but leaves
  // references alone: a component may point at a child that is copied only further down.
  map.add(&original, &copy);
  // onTagChanged() keeps no index entry for "Untagged", so a copy that starts there has no old
  // entry to remove.
  copy.tag_ = "Untagged";
  copy.setTag(original.tag_);
  copy.layer_ = original.layer_;
  copy.active_ = original.active_;
  copy.transform_.localPosition_ = original.transform_.localPosition_;
  copy.transform_.localRotation_ = original.transform_.localRotation_;
  copy.transform_.localScale_ = original.transform_.localScale_;
  for (const auto& c : original.components_) {
    // Destroyed components and children stay in the tree until the next flush; a copy must not
    // bring them back.
    if (c->destroyed_) continue;
    std::unique_ptr<Component> clone = c->clone();
    Component* raw = clone.get();
    // The cast to void gives the address of the whole component, so it has one key whichever base
    // class it is reached through.
    map.add(dynamic_cast<const void*>(c.get()), static_cast<Component*>(raw));
    pairs.emplace_back(c.get(), raw);
    raw->object_ = &copy;
    copy.components_.push_back(std::move(clone));
    copy.triggerCalls_ |= raw->triggerCalls();
  }
  for (const auto& child : original.children_) {
    if (child->destroyed_) continue;
    auto childCopy = std::make_unique<Object>(*this, child->name_);
    childCopy->parent_ = &copy;
    Object& ref = *childCopy;
    copy.children_.push_back(std::move(childCopy));
    copyTree(*child, ref, map, pairs);
  }
}

Object& Engine::instantiate(const Object& original, Object* parent) {
  auto object = std::make_unique<Object>(*this, original.name_ + "(Clone)");
  Object& copy = *object;
  // The copy and everything in it are new (stamped as they are made, and an animator's copy
  // starts having seen nothing), so only the place it joins is marked.
  if (parent) {
    copy.parent_ = parent;
    parent->children_.push_back(std::move(object));
    parent->noteTreeChanged();
  } else {
    sceneRoots_.push_back(std::move(object));
  }
  // The spare buffers are moved out for the length of the call. registerComponent() can run awake,
  // which may instantiate again, and that inner call must not clear the map in use here.
  ReferenceMap map = std::move(spareMap_);
  map.clear();
  std::vector<std::pair<Component*, Component*>> pairs = std::move(sparePairs_);
  pairs.clear();
  copyTree(original, copy, map, pairs);
  // Runs after the whole tree is copied, when the map knows each new object. A reference from the
  // root to its own child thus lands on the copied child.
  for (auto& [from, to] : pairs) {
    RemapVisitor remap(map);
    to->visitFields(remap);
    registerComponent(*to);
  }
  spareMap_ = std::move(map);
  sparePairs_ = std::move(pairs);
  if (!building_ && copy.activeInHierarchy()) awakeTree(copy);
  return copy;
}

Object& Engine::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  // Placed before it wakes up, so its awake sees the final placement.
  const bool wasBuilding = building_;
  // Restores the earlier value afterwards instead of false: inside a scene builder the copy must
  // go on sleeping until switchScene() wakes it.
  building_ = true;
  Object& copy = instantiate(original, parent);
  building_ = wasBuilding;
  copy.transform().setPosition(position);
  copy.transform().setRotation(rotation);
  if (!building_ && copy.activeInHierarchy()) awakeTree(copy);
  return copy;
}

void Engine::destroy(Object& object) {
  if (object.destroyed_) return;
  // Must come before the marking, since onDeactivated() gives no onDisable to components already
  // marked destroyed.
  if (!object.template_ && object.activeInHierarchy()) onDeactivated(object);
  std::vector<Object*> all;
  collectDestroyed(object, all);
  // The whole subtree is marked at once but only its top is queued. The memory stays until
  // flushDestroyed(), so pointers held by a running walk remain readable. A second destroy()
  // returns at the top.
  for (Object* o : all) {
    o->destroyed_ = true;
    for (auto& c : o->components_) c->destroyed_ = true;
  }
  object.noteTreeChanged();
  destroyQueue_.push_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.destroyed_) return;
  // onDisable runs while the component still counts as alive; the mark follows.
  if (component.isActiveAndEnabled()) component.onDisable();
  component.destroyed_ = true;
  component.object_->noteTreeChanged();
  component.stopAllRoutines();
  componentDestroyQueue_.push_back(&component);
}

void Engine::collectDestroyed(Object& object, std::vector<Object*>& out) {
  out.push_back(&object);
  for (auto& c : object.children_) collectDestroyed(*c, out);
}

// Visits parents before children, persistent trees first, and includes inactive objects and those
// awaiting removal, so fn has to filter. It must not add or remove objects, as the loops hold
// iterators into the lists.
void Engine::forEachObject(const std::function<void(Object&)>& fn) const {
  std::function<void(Object&)> walk = [&](Object& o) {
    fn(o);
    for (auto& c : o.children_) walk(*c);
  };
  for (auto& r : persistentRoots_) walk(*r);
  for (auto& r : sceneRoots_) walk(*r);
}

Object* Engine::findWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return nullptr;
  // The list is in the order the objects received the tag, so the longest-tagged active one wins.
  for (Object* o : it->second)
    if (o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return out;
  for (Object* o : it->second)
    if (o->activeInHierarchy()) out.push_back(o);
  return out;
}

// Hands out the index's own list without a copy. It includes inactive objects and changes as tags
// change or objects leave, so a caller that does either while looping needs a copy.
const std::vector<Object*>& Engine::taggedObjects(std::string_view tag) const {
  static const std::vector<Object*> kNone;
  auto it = tagIndex_.find(tag);
  return it == tagIndex_.end() ? kNone : it->second;
}

size_t Engine::countWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return 0;
  return static_cast<size_t>(
      std::count_if(it->second.begin(), it->second.end(), [](const Object* o) { return o->activeInHierarchy(); }));
}

Object* Engine::find(std::string_view name) const {
  Object* found = nullptr;
  forEachObject([&](Object& o) {
    // The walk cannot stop early, so the first match is kept and later ones ignored; each call
    // costs a pass over all objects.
    if (!found && o.name_ == name && o.activeInHierarchy()) found = &o;
  });
  return found;
}

std::vector<Object*> Engine::roots() const {
  std::vector<Object*> out;
  for (auto& r : persistentRoots_)
    if (!r->destroyed_) out.push_back(r.get());
  for (auto& r : sceneRoots_)
    if (!r->destroyed_) out.push_back(r.get());
  return out;
}

void Engine::onTagChanged(Object& object, const std::string& oldTag) {
  ++tagChanges_;
  // "Untagged" is not indexed, so a search for it finds nothing. An object that changes tag joins
  // the end of its new list.
  if (oldTag != "Untagged") {
    auto it = tagIndex_.find(oldTag);
    if (it != tagIndex_.end()) std::erase(it->second, &object);
  }
  if (object.tag_ != "Untagged") tagIndex_[object.tag_].push_back(&object);
}

// ---- components ----

void Engine::registerComponent(Component& component) {
  if (component.registered_) return;
  component.registered_ = true;
  // A rising number that settles ties in sortFrameComponents(): with equal execution order, the
  // component registered first runs first.
  component.sequence_ = ++lastSequence_;
  // start(), update() and lateUpdate() are reached through this list alone; a component left out
  // of it still gets awake and onEnable.
  if (component.wantsFrameCalls_) {
    frameComponents_.push_back(&component);
    frameOrderDirty_ = true;
  }
  // Added at run time to an active object: it wakes up at once, as in common engines.
  if (!building_ && component.object_->activeInHierarchy()) {
    component.awoken_ = true;
    component.awake();
    if (component.isActiveAndEnabled()) component.onEnable();
  }
}

void Engine::awakeTree(Object& object) {
  if (!object.activeInHierarchy()) return;
  // Walks by index because awake may add components or children, which can reallocate the vectors.
  // Additions are reached too, and awoken_ keeps those that woke on registration from waking
  // twice.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    if (c->destroyed_ || c->awoken_) continue;
    c->awoken_ = true;
    c->awake();
    if (c->isActiveAndEnabled()) c->onEnable();
  }
  for (size_t i = 0; i < object.children_.size(); ++i) awakeTree(*object.children_[i]);
}

void Engine::onActivated(Object& object) {
  // Counted even while building, though the calls themselves are then left to awakeTree().
  ++activityChanges_;
  if (building_) return;
  // Components wake on their first activation; later activations only enable them.
  std::function<void(Object&)> walk = [&](Object& o) {
    // A child that is itself switched off keeps its subtree asleep until it is activated in its
    // own right.
    if (!o.active_ || o.destroyed_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component* c = o.components_[i].get();
      if (c->destroyed_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      if (c->enabled) c->onEnable();
    }
    for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  walk(object);
}

void Engine::onDeactivated(Object& object) {
  ++activityChanges_;
  std::function<void(Object&)> walk = [&](Object& o) {
    // An inactive child's subtree had its onDisable when it was switched off. The starting object
    // is exempt, because its own active_ may already be false when this is called.
    if (!o.active_ && &o != &object) return;
    for (auto& c : o.components_) {
      c->stopAllRoutines();
      if (!c->destroyed_ && c->awoken_ && c->enabled) c->onDisable();
    }
    for (auto& child : o.children_) walk(*child);
  };
  walk(object);
}

void Engine::addRoutineOwner(Component& component) {
  // A flag instead of a search of the list: bots start a routine every frame.
  if (component.routineOwner_) return;
  // runRoutines() clears the flag when the owner has no routines left, so that it can join again.
  component.routineOwner_ = true;
  routineOwners_.push_back(&component);
}

// ---- systems ----

void Engine::addSystem(std::unique_ptr<EngineSystem> system) { systems_.push_back(std::move(system)); }

// ---- the frame ----

void Engine::step() {
  inFrame_ = true;
  // Frame order: input -> physics contacts -> starts -> updates -> routines -> late updates ->
  // end of frame (destroy queue, scene switch, systems' frame end: the store commit). Drawing
  // follows, outside. Physics contacts form only between colliders whose layers meet by the
  // collision world's layer matrix, which is asked before any exact overlap test.
  input_.beginFrame();
  for (auto& s : systems_) s->onFrameStart(*this);
  for (auto& s : systems_) s->onInput(*this);
  for (auto& s : systems_) s->onPhysics(*this);
  runStarts();
  runUpdates(false);
  runRoutines();
  runUpdates(true);
  for (auto& s : systems_) s->onAfterLateUpdate(*this);
  endOfFrame();
  inFrame_ = false;
}

void Engine::sortFrameComponents() {
  if (!frameOrderDirty_) return;
  frameOrderDirty_ = false;
  auto before = [](const Component* a, const Component* b) {
    const int oa = a->executionOrder(), ob = b->executionOrder();
    return oa != ob ? oa < ob : a->sequence_ < b->sequence_;
  };
  // Newcomers are appended to a list that is already in order: sort only them and merge them
  // in, instead of sorting the whole list again each time an attack adds its projectiles.
  const auto unsorted = std::is_sorted_until(frameComponents_.begin(), frameComponents_.end(), before);
  std::sort(unsorted, frameComponents_.end(), before);
  std::inplace_merge(frameComponents_.begin(), unsorted, frameComponents_.end(), before);
}

void Engine::runStarts() {
  sortFrameComponents();
  // The walk goes over a copy; taking the buffer out keeps a nested walk from sharing it.
  std::vector<Component*> snapshot;
  snapshot.swap(walkBuffer_);
  snapshot.assign(frameComponents_.begin(), frameComponents_.end());
  for (Component* c : snapshot) {
    // Checked just before each call, since an earlier start() may have switched this component
    // off. One that is inactive now is tried again next frame.
    if (c->started_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->start();
  }
  walkBuffer_.swap(snapshot);
}

void Engine::runUpdates(bool late) {
  sortFrameComponents();
  std::vector<Component*> snapshot;
  snapshot.swap(walkBuffer_);
  snapshot.assign(frameComponents_.begin(), frameComponents_.end());
  for (Component* c : snapshot) {
    // A component added during this pass has not started, so its first update comes next frame,
    // after runStarts().
    if (!c->started_ || !c->isActiveAndEnabled()) continue;
    if (late) c->lateUpdate();
    else c->update();
  }
  walkBuffer_.swap(snapshot);
}

bool Engine::routineReady(const RoutineWait& wait) const {
  switch (wait.kind) {
    case RoutineWait::Kind::None: return true;
    // The small margin absorbs rounding in the clock: at 0.9999999999 a wait until 1.0 is over, as
    // the sum is 1.0000000009.
    case RoutineWait::Kind::Seconds: return time() + 1e-9 >= wait.resumeAtTime;
    case RoutineWait::Kind::Frame: return frameCount_ >= wait.resumeAtFrame;
    case RoutineWait::Kind::Condition: return !wait.condition || wait.condition();
  }
  return true;
}

bool Engine::resumeRoutine(RoutineSlot& slot) {
  // Marks the routine as being on the call stack, so the clean-up in runRoutines() does not free a
  // coroutine that is still executing.
  slot.running = true;
  slot.handle().resume();
  slot.running = false;
  return slot.done();
}

void Engine::resumeReadyRoutines(Component& owner) {
  // Routines started during this pass lie beyond count and wait for the next frame; the second
  // bound covers a list that shrinks meanwhile.
  const size_t count = owner.routines_.size();
  // Only game code (a resume, a wait's condition) can switch the owner off or destroy it, so
  // that is asked again only after some ran.
  bool ranCode = false;
  for (size_t i = 0; i < count && i < owner.routines_.size(); ++i) {
    RoutineSlot& slot = *owner.routines_[i];
    if (slot.cancelled || slot.done()) continue;
    if (ranCode && (owner.destroyed_ || !owner.object_->activeInHierarchy())) break;
    const RoutineWait& wait = slot.handle().promise().wait;
    // Asking a condition runs game code even when the answer is no, so the owner is checked again
    // before the next routine.
    ranCode = wait.kind == RoutineWait::Kind::Condition;
    if (routineReady(wait)) {
      resumeRoutine(slot);
      ranCode = true;
    }
  }
}

void Engine::runRoutines() {
  std::vector<Component*> owners;
  owners.swap(routineWalkBuffer_);
  owners.assign(routineOwners_.begin(), routineOwners_.end());
  for (Component* owner : owners) {
    if (owner->destroyed_) continue;
    if (!owner->object_->activeInHierarchy()) {
      // Switching an object off ends its routines rather than pausing them; they do not resume
      // when it is switched on again.
      owner->stopAllRoutines();
      continue;
    }
    resumeReadyRoutines(*owner);
  }
  // Finished and stopped routines leave here, never from inside their own resume.
  for (Component* owner : owners) {
    if (owner->destroyed_) continue;
    std::erase_if(owner->routines_,
                  [](const std::unique_ptr<RoutineSlot>& s) { return !s->running && (s->cancelled || s->done()); });
  }
  std::erase_if(routineOwners_, [](Component* c) {
    if (!c->destroyed_ && !c->routines_.empty()) return false;
    c->routineOwner_ = false;
    return true;
  });
  routineWalkBuffer_.swap(owners);
}

void Engine::unregisterTree(Object& object) {
  for (auto& s : systems_) s->onObjectDestroyed(object);
  if (object.tag_ != "Untagged") {
    ++tagChanges_;
    auto it = tagIndex_.find(object.tag_);
    if (it != tagIndex_.end()) std::erase(it->second, &object);
  }
  // Routines go before any component of the tree is freed, as their coroutines may still refer to
  // those components.
  for (auto& c : object.components_) c->routines_.clear();
  for (auto& child : object.children_) unregisterTree(*child);
}

// Only the top-most destroyed objects are removed; their subtrees go with them.
std::vector<Object*> Engine::topMostDestroyed(const std::vector<Object*>& queue) {
  std::vector<Object*> tops;
  // destroy() marks whole subtrees, so the direct parent is enough to ask. If a child and then its
  // parent are destroyed in one frame, both are queued but only the parent is kept.
  for (Object* o : queue)
    if (!(o->parent_ && o->parent_->destroyed_) && std::find(tops.begin(), tops.end(), o) == tops.end())
      tops.push_back(o);
  return tops;
}

void Engine::announceDestroyed(const std::vector<Object*>& tops, const std::vector<Component*>& componentQueue) {
  for (Object* o : tops) {
    std::function<void(Object&)> notify = [&](Object& x) {
      for (auto& c : x.components_)
        if (c->awoken_) c->onDestroy();
      for (auto& child : x.children_) notify(*child);
    };
    if (!o->template_) notify(*o);
  }
  // A component whose object leaves in the same round already heard it above.
  for (Component* c : componentQueue)
    if (c->awoken_ && !c->object_->destroyed_) c->onDestroy();
}

void Engine::removeDestroyed(const std::vector<Object*>& tops, const std::vector<Component*>& componentQueue) {
  // Single components come first because this loop reads their owners, which the loop over tops
  // may free.
  for (Component* c : componentQueue) {
    Object& owner = *c->object_;
    if (owner.destroyed_) continue;  // leaves with its object
    c->routines_.clear();
    std::erase_if(owner.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
    owner.noteTriggerCalls();
    owner.noteTreeChanged();
  }
  for (Object* o : tops) {
    // The systems and the tag index let go while the tree is still whole; only then is it detached
    // and freed.
    unregisterTree(*o);
    std::unique_ptr<Object> owned = detachObject(*o);
    owned.reset();
  }
}

void Engine::flushDestroyed() {
  // onDestroy may destroy more; a few rounds settle it.
  for (int round = 0; round < 8 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    std::vector<Object*> queue;
    // The queues are emptied into locals, so whatever onDestroy destroys lands in fresh ones and
    // is handled in the next round. After eight rounds the rest stays queued for the next flush.
    queue.swap(destroyQueue_);
    std::vector<Component*> componentQueue;
    componentQueue.swap(componentDestroyQueue_);

    const std::vector<Object*> tops = topMostDestroyed(queue);
    announceDestroyed(tops, componentQueue);

    // Plain pointers must leave these lists before removeDestroyed() frees what they point at.
    std::erase_if(frameComponents_, [](Component* c) { return c->destroyed_; });
    std::erase_if(routineOwners_, [](Component* c) { return c->destroyed_; });

    removeDestroyed(tops, componentQueue);
  }
}

void Engine::endOfFrame() {
  flushDestroyed();
  if (!pendingScene_.empty()) {
    std::string name;
    // Emptied before the switch, so that a scene which asks for another one while loading has its
    // request kept for the next frame.
    name.swap(pendingScene_);
    switchScene(name);
  }
  for (auto& s : systems_) s->onFrameEnd(*this);
  // Raised last, so onFrameEnd still sees this frame's number.
  ++frameCount_;
}

void Engine::shutdown(double maxWaitSeconds) {
  // Each system gets the full allowance, not a share: three systems given 2 seconds may take 6
  // together.
  for (auto& s : systems_) s->onShutdown(*this, maxWaitSeconds);
}

}  // namespace skarm
