// The world: the live scene tree, the frame loop, scenes, templates and services.
//
// One frame, in this order:
//   input (posted events) -> routines that are due -> OnFirstFrame of components created
//   last frame -> OnFrame of every active component -> scene systems in SystemOrder
//   (physics, navigation, animation) -> run-wide late systems -> delayed destroys that are
//   due -> destroy requests -> scene change.
// Every pass visits components in creation order. A component created during a pass waits
// for the next frame. While the clock is paused (SimulationClock.h) a frame runs only the
// input step and the widgets, with dt = 0, and game time stands still.
// Nodes built inside a scene builder, a template or Build() join the scene together when
// the outermost build returns, so every field a builder wires is set before OnCreate.
//
// Costs: a destroy request is proportional to the subtree it removes (no scan of other
// nodes); delayed destroys wait in a queue ordered by due time; passes walk the creation
// list in place, without copies. Most components of a battle unit do nothing each frame: the
// frame pass drops a component that keeps the empty OnFrame after its first call, the
// first-frame pass starts at the earliest component still waiting for it, and the routine
// and frame passes visit only the components holding routines / not known to be idle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Node.h"
#include "platform/core/SimulationClock.h"
#include "platform/input/Input.h"

// When a scene system runs in a frame, after every OnFrame. Systems of the same order run in
// the order they were added.
enum class SystemOrder {
  Physics,     // contacts of the step (OnContact)
  Navigation,  // the crowd moves its agents' nodes
  Animation,   // animation states advance; their events call the named handlers
  Late,        // anything that needs the step's final positions
};

class World {
 public:
  using SceneBuilder = std::function<void(World&)>;
  using TemplateBuilder = std::function<void(Node& root)>;
  using LateSystem = std::function<void(float dt)>;
  using SceneSystem = std::function<void(float dt)>;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- scenes and templates --------------------------------------------------------
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.count(name) != 0; }
  // Takes effect at the end of the current frame (at once when no frame is running).
  void LoadScene(const std::string& name);
  const std::string& SceneName() const { return sceneName_; }
  bool SceneChangePending() const { return !pendingScene_.empty(); }

  void RegisterTemplate(const std::string& name, TemplateBuilder builder);
  bool HasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
  // A fresh node tree named as the template, under parent or at the top level.
  Node& Spawn(const std::string& templateName, Node* parent = nullptr);
  // A fresh node tree built by fn; joins the scene when fn returns.
  Node& Build(const std::string& name, Node* parent, const std::function<void(Node&)>& fn);
  // A new top-level node. Inside a build it joins the scene with the build; otherwise at once.
  Node& CreateRoot(std::string name);

  // Keeps a top-level node (and everything under it) across scene changes.
  void KeepAcrossScenes(Node& root);

  // Destroys the node and its subtree at the end of the frame, or after delaySeconds.
  void Destroy(Node& node, float delaySeconds = 0.0f);

  // --- the frame -------------------------------------------------------------------
  void Frame(float dt);
  bool InFrame() const { return inFrame_; }
  double Time() const { return time_; }
  float DeltaTime() const { return dt_; }
  std::int64_t FrameCount() const { return frameCount_; }
  // A run-wide system, after the scene systems, for the whole run.
  void AddLateSystem(LateSystem s) { lateSystems_.push_back(std::move(s)); }
  // A frame system that lives as long as the current scene (add it from the scene's
  // builder or its components): removed when the scene goes. Skipped while paused.
  void AddSceneSystem(SystemOrder order, SceneSystem s);

  // An object owned by the current scene and reachable as Service<T>() until the scene
  // goes; it is destroyed after the scene's nodes (their OnDestroy may still use it).
  template <class T>
  T& InstallSceneService(std::unique_ptr<T> service) {
    T& ref = *service;
    Provide<T>(&ref);
    sceneServices_.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(service))});
    return ref;
  }

  // The simulation speed and pause (also Service<SimulationClock>()).
  SimulationClock& Clock() { return clock_; }
  const HandleTable& Handles() const { return handles_; }
  // Runs fn in the input step of the next frame (pointer and key events arrive this way).
  void Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

  // Application notifications, delivered to every created component in creation order.
  void Pause(bool paused);
  void Quit();
  // Tears everything down, persistent nodes included (each component gets OnDestroy).
  void Shutdown();

  Input& input() { return input_; }

  // --- queries ---------------------------------------------------------------------
  const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
  // Every component in tree order, created or not, skipping destroyed ones.
  void ForEachComponent(const std::function<void(Component&)>& fn) const;
  template <class T>
  T* FindComponent() const {
    T* found = nullptr;
    ForEachComponent([&](Component& c) {
      if (!found) found = dynamic_cast<T*>(&c);
    });
    return found;
  }
  Node* FindNode(std::string_view path) const;

  // --- services: platform objects the game reaches by type --------------------------
  template <class T>
  void Provide(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // The live components of one kind that registered themselves (platform/scene/Registry.h).
  template <class T>
  std::vector<T*>& Registered() const {
    auto& slot = registries_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<std::vector<T*>>();
    return *static_cast<std::vector<T*>*>(slot.get());
  }

 private:
  friend class Node;
  friend class Component;

  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  void GoLive(Node& node);              // node and subtree join the scene
  void CreateComponent(Component& c);  // OnCreate + OnShow for an active node's component
  void OnComponentAttached(Node& node, Component& c);
  void RequestDestroy(Node& node);
  void DestroyNow(Node& node);
  void DestroyPending();
  void ChangeSceneNow(const std::string& name);
  void EndScene();
  void ForgetNode(Node* node);
  void CompactCreated();
  void RunRoutines(bool widgetsOnly);
  void RunRoutinesOf(Component& c);
  void HoldRoutines(Component& c);
  static bool CreatedBefore(const Component* c, std::uint32_t index);
  void ReleaseRoutines(Component& c);
  void RunSystems(float dt);
  void DestroyDue();
  // Whether the component runs in this frame's passes (all of them, or widgets when paused).
  static bool Runs(const Component& c, bool widgetsOnly);

  struct DelayedDestroy {
    double due;
    std::uint64_t order;  // equal due times go in request order
    Handle<Node> node;
    bool operator>(const DelayedDestroy& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  struct OwnedService {
    std::type_index type;
    std::shared_ptr<void> object;
  };

  HandleTable handles_;  // declared first: node destructors release their slots here
  // Also before the nodes: components leave their lists when they are destroyed.
  mutable std::unordered_map<std::type_index, std::shared_ptr<void>> registries_;
  std::map<std::string, SceneBuilder> scenes_;
  std::map<std::string, TemplateBuilder> templates_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Node*> pendingLive_;           // built roots waiting for the build to end
  std::vector<Component*> created_;          // creation order; nullptr where destroyed
  std::size_t createdHoles_ = 0;
  // The created components still waiting for their first frame, in creation order: the pass
  // that starts components walks these rather than every component (one created hidden may
  // wait here for long).
  std::vector<Component*> unstarted_;
  // The created components that have (or lately had) routines, in creation order: the
  // routine pass visits these rather than every component.
  std::vector<Component*> routineHolders_;
  // The created components not yet known to keep the empty OnFrame, in creation order: the
  // frame pass walks these rather than every component (a battle unit has a dozen, one or
  // two of which do anything each frame). nullptr where one went during a pass.
  std::vector<Component*> frameRunners_;
  bool frameRunnerHoles_ = false;
  int passDepth_ = 0;                        // > 0 while a pass walks created_
  std::uint64_t activeChanges_ = 1;  // counts every node shown or hidden (Node::ActiveInHierarchy)
  std::vector<DelayedDestroy> delayedDestroys_;  // a min-heap on (due, order)
  std::uint64_t delayedOrder_ = 0;
  std::vector<Node*> destroyRequests_;       // nodes asked for, swept at the end of the frame
  std::string sceneName_;
  std::string pendingScene_;
  int buildDepth_ = 0;
  bool inFrame_ = false;
  double time_ = 0.0;
  float dt_ = 0.0f;
  std::int64_t frameCount_ = 0;
  std::vector<LateSystem> lateSystems_;
  std::vector<std::pair<SystemOrder, SceneSystem>> sceneSystems_;  // sorted by order, stable
  std::vector<OwnedService> sceneServices_;
  SimulationClock clock_;
  Input input_;
  std::vector<std::function<void()>> posted_;
  std::unordered_map<std::type_index, void*> services_;
};
