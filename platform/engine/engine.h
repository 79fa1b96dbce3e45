// The engine the game's controllers run on: scenes of objects with components, a fixed-tick
// frame loop, step routines, time, randomness and input. Services (the store, the HTTP
// client) are not part of it: the program installs them as engine systems, and controllers
// reach them through the functions beside each service (prefStore(), httpClient()).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"

namespace skarm {

class Engine;

// Builds a scene's content: creates objects, adds components, sets their fields.
using SceneBuilder = std::function<void(Engine&)>;

// A part of the engine or a service of the program that takes its turn in the frame
// (physics, UI events, animation; the store's commit, the HTTP poll). Systems take each
// turn in the order they were added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void onFrameStart(Engine&) {}  // after input is read, before every other turn
  virtual void onInput(Engine&) {}       // after the frame start, before contacts
  virtual void onPhysics(Engine&) {}     // contact callbacks
  virtual void onAfterLateUpdate(Engine&) {}
  virtual void onFrameEnd(Engine&) {}  // after the destroy queue and the scene switch
  // Engine::shutdown: last chance to keep what the game wrote; may wait up to the given time
  // for work in flight.
  virtual void onShutdown(Engine&, double /*maxWaitSeconds*/) {}
  virtual void onObjectDestroyed(Object&) {}
  virtual void onSceneLoaded(Engine&) {}
  // After the old scene is gone and before the new one is built (a replay sets up here).
  virtual void onSceneLoading(Engine&, std::string_view /*name*/) {}
};

class Engine {
 public:
  static constexpr double kTickSeconds = 1.0 / 60.0;
  static constexpr int kReferenceWidth = 1920;
  static constexpr int kReferenceHeight = 1080;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Input& input() { return input_; }
  Random& random() { return random_; }

  // Console lines of the game, and engine errors.
  void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
  void setErrorSink(std::function<void(const std::string&)> sink) { errorSink_ = std::move(sink); }
  void log(std::u16string_view line);
  void log(std::string_view line);
  void logError(std::string_view line);

  // Time of the game logic: one frame is one tick of 1/60 s.
  float deltaTime() const { return static_cast<float>(kTickSeconds); }
  double time() const { return static_cast<double>(frameCount_) * kTickSeconds; }
  uint64_t frameCount() const { return frameCount_; }
  // Between frames only: a replay starts its battle at the frame count the recording had.
  void setFrameCount(uint64_t frame) { frameCount_ = frame; }
  // Counts every time an object went on or off in the hierarchy (switched, moved under another
  // parent, destroyed): whoever asks activeInHierarchy of many objects around calls into game
  // code asks again only when this moved.
  uint64_t activityChanges() const { return activityChanges_; }
  // Counts every change of the tag lists (an object tagged, retagged, or destroyed with a
  // tag): whoever keeps indices into taggedObjects knows when they went out of date.
  uint64_t tagChanges() const { return tagChanges_; }

  // Screen size in pixels (the headless build keeps the reference size).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int width, int height);

  // Scenes.
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  std::vector<std::string> sceneNames() const;
  // Takes effect after the current frame. An unknown name is logged and ignored.
  void loadScene(std::string_view name);
  // Replaces the scene at once; for starting the game and for tests, not inside a frame.
  bool loadSceneNow(std::string_view name);
  const std::string& activeSceneName() const { return activeScene_; }
  void setSceneChangedCallback(std::function<void(const std::string&)> callback) {
    sceneChanged_ = std::move(callback);
  }
  // Keeps an object (a root) alive across scene loads.
  void dontDestroyOnLoad(Object& object);

  // Objects.
  Object& createObject(std::string name, Object* parent = nullptr);
  // A template lives outside the scene: never updated, found or drawn; copied by instantiate.
  // Templates go with the scene that made them.
  Object& createTemplate(std::string name);
  // Deep copy with components and field values; the copy's root is named "<name>(Clone)".
  // The first form keeps the template's local placement under `parent`; the second places
  // the copy at a world position and rotation.
  Object& instantiate(const Object& original, Object* parent = nullptr);
  Object& instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  // Takes effect at the end of the frame.
  void destroy(Object& object);
  void destroy(Component& component);

  Object* findWithTag(std::string_view tag) const;                  // first active one
  std::vector<Object*> findAllWithTag(std::string_view tag) const;  // active ones, creation order
  size_t countWithTag(std::string_view tag) const;                  // findAllWithTag's size, no list
  // Every object carrying the tag, active or not, in findAllWithTag's order: for a walk that
  // asks activeInHierarchy itself instead of building a list. Valid until a tag changes or
  // the frame ends.
  const std::vector<Object*>& taggedObjects(std::string_view tag) const;
  Object* find(std::string_view name) const;  // first active object by name
  std::vector<Object*> roots() const;         // scene roots, persistent first

  // Systems.
  void addSystem(std::unique_ptr<EngineSystem> system);
  template <class T>
  T* system() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // One frame of the game logic.
  // Frame order: input -> physics contacts -> starts -> updates -> routines -> late updates ->
  // end of frame (destroy queue, scene switch, systems' frame end: the store commit). Drawing
  // follows, outside. Physics contacts form only between colliders whose layers meet by the
  // collision world's layer matrix, which is asked before any exact overlap test.
  void step();
  // Every system's last turn (the store commits, reports in flight finish); call before exit.
  void shutdown(double maxWaitSeconds = 2.0);

  bool inFrame() const { return inFrame_; }  // inside step()

 private:
  // The engine's own bookkeeping, called by objects and components as they change.
  friend class Object;
  friend class Component;
  void registerComponent(Component& component);
  void onActivated(Object& object);
  void onDeactivated(Object& object);
  void onTagChanged(Object& object, const std::string& oldTag);
  uint64_t nextObjectId() { return ++lastObjectId_; }
  // What an object's tree stamp is set to when it or anything below it changes.
  uint64_t nextTreeStamp() { return ++lastTreeStamp_; }
  std::unique_ptr<Object> detachObject(Object& object);
  void adoptRoot(std::unique_ptr<Object> object);
  void addRoutineOwner(Component& component);

  void sortFrameComponents();
  void runStarts();
  void runUpdates(bool late);
  void runRoutines();
  void resumeReadyRoutines(Component& owner);
  void endOfFrame();
  void flushDestroyed();
  static std::vector<Object*> topMostDestroyed(const std::vector<Object*>& queue);
  void announceDestroyed(const std::vector<Object*>& tops, const std::vector<Component*>& componentQueue);
  void removeDestroyed(const std::vector<Object*>& tops, const std::vector<Component*>& componentQueue);
  void switchScene(const std::string& name);
  void awakeTree(Object& object);
  void forEachObject(const std::function<void(Object&)>& fn) const;
  void unregisterTree(Object& object);
  void collectDestroyed(Object& object, std::vector<Object*>& out);
  void copyTree(const Object& original, Object& copy, ReferenceMap& map,
                std::vector<std::pair<Component*, Component*>>& pairs);
  bool resumeRoutine(RoutineSlot& slot);
  bool routineReady(const RoutineWait& wait) const;
  void stopRoutinesInTree(Object& object);

  Input input_;
  Random random_;
  std::function<void(const std::string&)> logSink_, errorSink_;
  uint64_t frameCount_ = 0;
  int screenWidth_ = kReferenceWidth;
  int screenHeight_ = kReferenceHeight;

  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::string activeScene_;
  std::string pendingScene_;
  std::function<void(const std::string&)> sceneChanged_;
  bool building_ = false;
  bool inFrame_ = false;
  // The lists of the last finished copy, kept for the next: a crowd copies projectiles every
  // frame. A copy made while another is being made starts with lists of its own.
  ReferenceMap spareMap_;
  std::vector<std::pair<Component*, Component*>> sparePairs_;

  std::vector<std::unique_ptr<Object>> persistentRoots_;
  std::vector<std::unique_ptr<Object>> sceneRoots_;
  std::vector<std::unique_ptr<Object>> templates_;
  std::vector<Object*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;

  std::vector<Component*> frameComponents_;  // sorted by (executionOrder, creation) before use
  bool frameOrderDirty_ = false;
  std::vector<Component*> routineOwners_;
  // Reused copies of the lists a frame walks, so a tick allocates nothing once warm.
  std::vector<Component*> walkBuffer_;
  std::vector<Component*> routineWalkBuffer_;
  std::map<std::string, std::vector<Object*>, std::less<>> tagIndex_;
  uint64_t lastObjectId_ = 0;
  uint64_t lastTreeStamp_ = 0;
  uint64_t lastSequence_ = 0;
  uint64_t activityChanges_ = 0;
  uint64_t tagChanges_ = 0;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
};

}  // namespace skarm
