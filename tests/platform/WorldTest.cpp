/*
 * Drives a World through scene loads, fixed frames of 0.1 s and destroys, then checks what its
 * components saw. Scenes are registered as builder functions and run by LoadScene; the tests then
 * step time with Frame and compare a log of calls, or counters kept in the components, with an
 * exact expected sequence. The log belongs to the fixture and is reached through a global pointer,
 * so it must be set before a recorder gets its first call. Many tests clear the log after the
 * setup steps, to leave just the calls under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/Widgets.h"

namespace {

// Points at the running test's calls vector between SetUp and TearDown and is null otherwise.
// Recorder writes through it unchecked, so it can be used only inside a WorldTest test.
std::vector<std::string>* gCalls = nullptr;

// Records every lifecycle call it gets, to check their order.
class Recorder : public Component {
  LEGIONS_COMPONENT(Recorder)
 public:
  // Read when a call is logged, not when the component is added, so a builder can set it right
  // after Add. A log entry starting with "r." means the call came before that.
  std::string id = "r";
  void OnCreate() override { gCalls->push_back(id + ".create"); }
  void OnShow() override { gCalls->push_back(id + ".show"); }
  void OnFirstFrame() override { gCalls->push_back(id + ".first"); }
  void OnFrame(float) override { gCalls->push_back(id + ".frame"); }
  void OnHide() override { gCalls->push_back(id + ".hide"); }
  void OnDestroy() override { gCalls->push_back(id + ".destroy"); }
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  // Declared before world, so it is destroyed after it: members go in reverse order.
  std::vector<std::string> calls;
  World world;
};

// Loading alone brings create and show. The first Frame adds first and frame, the second just
// frame.
TEST_F(WorldTest, LifecycleCallsComeInOrder) {
  world.RegisterScene("A", [](World& w) {
    auto& n = w.CreateRoot("n");
    n.Add<Recorder>().id = "a";
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  world.Frame(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.create", "a.show", "a.first", "a.frame", "a.frame"}));
}

// The child is hidden inside the builder, so neither the load nor a whole frame may reach it, not
// even with OnCreate. Showing it later starts the full sequence from create.
TEST_F(WorldTest, HiddenNodeIsCreatedWhenFirstShown) {
  Node* child = nullptr;
  world.RegisterScene("A", [&](World& w) {
    auto& n = w.CreateRoot("n");
    child = &n.AddChild("c");
    child->Add<Recorder>().id = "c";
    child->SetActive(false);
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  EXPECT_TRUE(calls.empty());
  child->SetActive(true);
  world.Frame(0.1f);
  child->SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.create", "c.show", "c.first", "c.frame", "c.hide"}));
}

// All three are created and shown by the load; a and c are then hidden with OnFirstFrame still
// owed to them. Only b gets it in the next frame. The debt must stay with a until it is shown, and
// must vanish with c.
TEST_F(WorldTest, AComponentHiddenBeforeItsFirstFrameStartsWhenShownAndOneDestroyedWaitingNever) {
  Node *a = nullptr, *c = nullptr;
  world.RegisterScene("A", [&](World& w) {
    a = &w.CreateRoot("a");
    a->Add<Recorder>().id = "a";
    w.CreateRoot("b").Add<Recorder>().id = "b";
    c = &w.CreateRoot("c");
    c->Add<Recorder>().id = "c";
  });
  world.LoadScene("A");
  a->SetActive(false);  // created, then hidden before its first frame
  c->SetActive(false);
  calls.clear();
  world.Frame(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"b.first", "b.frame"}));
  calls.clear();
  world.Destroy(*c);  // goes while still waiting for its first frame
  world.Frame(0.1f);
  a->SetActive(true);
  world.Frame(0.1f);
  world.Frame(0.1f);
  // c gets no hide, being hidden already, and no first. a gets show but no second create, and then
  // runs ahead of b again, in creation order, although it started later.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.destroy", "b.frame", "a.show", "a.first", "a.frame", "b.frame", "a.frame",
                                             "b.frame"}));
}

// A node counts as active only if it and its ancestors are all switched on. The nodes are made
// directly on the world, with no scene loaded.
TEST_F(WorldTest, ActiveInHierarchyFollowsEveryShowAndHideAbove) {
  Node& root = world.CreateRoot("root");
  Node& mid = root.AddChild("mid");
  Node& leaf = mid.AddChild("leaf");
  Node& other = world.CreateRoot("other");
  EXPECT_TRUE(leaf.ActiveInHierarchy());
  root.SetActive(false);
  EXPECT_FALSE(leaf.ActiveInHierarchy());
  EXPECT_FALSE(mid.AddChild("late").ActiveInHierarchy());  // born under a hidden parent
  EXPECT_TRUE(other.ActiveInHierarchy());
  root.SetActive(true);
  EXPECT_TRUE(leaf.ActiveInHierarchy());
  mid.SetActive(false);
  EXPECT_FALSE(leaf.ActiveInHierarchy());
  EXPECT_TRUE(root.ActiveInHierarchy());
  // Switched off while its parent is hidden as well: showing mid afterwards must not bring leaf
  // back, because leaf's own switch is still off.
  leaf.SetActive(false);
  mid.SetActive(true);
  EXPECT_FALSE(leaf.ActiveInHierarchy());
  leaf.SetActive(true);
  EXPECT_TRUE(leaf.ActiveInHierarchy());
}

TEST_F(WorldTest, SceneChangeKeepsPersistentNodesAndDestroysTheRest) {
  world.RegisterScene("A", [](World& w) {
    auto& keep = w.CreateRoot("keep");
    keep.Add<Recorder>().id = "k";
    w.KeepAcrossScenes(keep);
    w.CreateRoot("gone").Add<Recorder>().id = "g";
  });
  world.RegisterScene("B", [](World& w) { w.CreateRoot("b"); });
  world.LoadScene("A");
  world.Frame(0.1f);
  // Drops the calls of the first scene's start, so the final check sees just what the change to B
  // causes.
  calls.clear();
  world.LoadScene("B");  // inside no frame: at once
  EXPECT_NE(world.FindNode("keep"), nullptr);
  EXPECT_EQ(world.FindNode("gone"), nullptr);
  EXPECT_NE(world.FindNode("b"), nullptr);
  // The kept node's recorder must log nothing here, neither a hide nor a second show. The other
  // one was visible, so it is hidden before it is destroyed.
  EXPECT_EQ(calls, (std::vector<std::string>{"g.hide", "g.destroy"}));
}

class Waiter : public Component {
  LEGIONS_COMPONENT(Waiter)
 public:
  std::vector<double> woke;
  // A coroutine: it is suspended at each co_await and goes on in a later frame, noting the world
  // time at which it woke.
  Routine Run() {
    co_await wait(1.0f);
    woke.push_back(world().Time());
    co_await wait(0.5f);
    woke.push_back(world().Time());
  }
  void OnFirstFrame() override { StartRoutine(Run()); }
};

TEST_F(WorldTest, RoutinesResumeWhenTheirTimeHasPassed) {
  Waiter* w = nullptr;
  world.RegisterScene("A", [&](World& wd) { w = &wd.CreateRoot("n").Add<Waiter>(); });
  world.LoadScene("A");
  for (int i = 0; i < 20; ++i) world.Frame(0.1f);
  ASSERT_EQ(w->woke.size(), 2u);
  // The routine starts in the first frame, at time 0.1, so 1.0 s later is 1.1. The second wait
  // counts from that wake-up: 1.1 + 0.5 = 1.6. The tolerance absorbs the rounding of 0.1f added up
  // over the frames.
  EXPECT_NEAR(w->woke[0], 1.1, 1e-6);  // started at 0.1
  EXPECT_NEAR(w->woke[1], 1.6, 1e-6);
}

// With a delay of 0.25 the node is still found at 0.1 and 0.2 and is gone after the third frame,
// at 0.3. A delay ends in the first frame that reaches it, not at the exact time.
TEST_F(WorldTest, DelayedDestroyWaitsAndDestroyedNodesGetNoCalls) {
  Node* n = nullptr;
  world.RegisterScene("A", [&](World& w) {
    n = &w.CreateRoot("n");
    n->Add<Recorder>().id = "n";
  });
  world.LoadScene("A");
  world.Destroy(*n, 0.25f);
  world.Frame(0.1f);
  world.Frame(0.1f);
  EXPECT_NE(world.FindNode("n"), nullptr);
  world.Frame(0.1f);
  EXPECT_EQ(world.FindNode("n"), nullptr);
  EXPECT_EQ(calls.back(), "n.destroy");
}

// The template function gets a root that already exists and only fills it. Two spawns under one
// parent share the name "Row", and the path lookup still finds a Text under that name.
TEST_F(WorldTest, TemplatesBuildFreshTreesNamedAsTheTemplate) {
  world.RegisterTemplate("Row", [](Node& root) { root.AddChild("Text"); });
  world.RegisterScene("A", [](World& w) { w.CreateRoot("list"); });
  world.LoadScene("A");
  Node* list = world.FindNode("list");
  Node& a = world.Spawn("Row", list);
  world.Spawn("Row", list);
  EXPECT_EQ(a.name, "Row");
  EXPECT_EQ(list->children().size(), 2u);
  EXPECT_NE(world.FindNode("list/Row/Text"), nullptr);
  EXPECT_TRUE(a.Live());
}

// Each killer destroys the next node in creation order from its OnFrame.
struct Killer : Component {
  LEGIONS_COMPONENT(Killer)
 public:
  Node* victim = nullptr;
  int frames = 0;
  void OnFrame(float) override {
    ++frames;
    if (victim) world().Destroy(*victim);
    // Cleared so that the next frame does not destroy the same node again through a stale pointer.
    victim = nullptr;
  }
};

// Logs its own destruction, so a test can place the end of a service among the calls of the
// components.
struct Grid {
  std::vector<std::string>* log = nullptr;
  ~Grid() { log->push_back("grid gone"); }
};
struct User : Component {
  LEGIONS_COMPONENT(User)
 public:
  std::vector<std::string>* log = nullptr;
  // Looks the service up at the last moment of the component's life, to show whether it is still
  // installed then.
  void OnDestroy() override { log->push_back(world().Service<Grid>() ? "user saw grid" : "user saw nothing"); }
};

// Measures three things apart: how often OnFrame runs, how much dt it is given in total, and when
// a routine that waits 0.1 s over and over wakes up.
struct Ticker : Component {
  LEGIONS_COMPONENT(Ticker)
 public:
  int frames = 0;
  float seen = 0;
  std::vector<double> woke;
  void OnFirstFrame() override { StartRoutine(Tick()); }
  void OnFrame(float dt) override {
    ++frames;
    seen += dt;
  }
  Routine Tick() {
    for (;;) {
      co_await wait(0.1f);
      woke.push_back(world().Time());
    }
  }
};

TEST_F(WorldTest, DelayedDestroysComeDueInTimeOrderTiesInRequestOrder) {
  std::vector<Node*> n;
  world.RegisterScene("A", [&](World& w) {
    for (const char* id : {"a", "b", "c", "d"}) {
      n.push_back(&w.CreateRoot(id));
      n.back()->Add<Recorder>().id = id;
    }
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  calls.clear();
  // Requested at time 0.1, so a and c are due at 0.45, b and d at 0.25, and d's second request at
  // 0.15. The frames end at 0.2, 0.3, 0.4, 0.5 and 0.6, which gives d, b, nothing, then a and c
  // together, then nothing.
  world.Destroy(*n[0], 0.35f);
  world.Destroy(*n[1], 0.15f);
  world.Destroy(*n[2], 0.35f);
  world.Destroy(*n[3], 0.15f);
  world.Destroy(*n[3], 0.05f);  // a second request: the earlier one wins, the later finds it gone
  std::vector<std::vector<std::string>> perFrame;
  for (int i = 0; i < 5; ++i) {
    world.Frame(0.1f);
    std::vector<std::string> destroyed;
    for (auto& c : calls)
      if (c.ends_with(".destroy")) destroyed.push_back(c.substr(0, 1));
    perFrame.push_back(destroyed);
    calls.clear();
  }
  EXPECT_EQ(perFrame, (std::vector<std::vector<std::string>>{{"d"}, {"b"}, {}, {"a", "c"}, {}}));
}

// The victims sit right behind their killers in creation order, so they vanish from the part of
// the pass that is still to come. The nodes after them must run once all the same, neither skipped
// nor run twice.
TEST_F(WorldTest, ADestroyDuringAPassLeavesTheRestOfThePassIntact) {
  std::vector<Killer*> k;
  world.RegisterScene("A", [&](World& w) {
    for (int i = 0; i < 6; ++i) k.push_back(&w.CreateRoot("k" + std::to_string(i)).Add<Killer>());
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  k[0]->victim = &k[1]->node();
  k[2]->victim = &k[3]->node();
  Handle<Killer> survivor = MakeHandle(*k[4]);
  world.Frame(0.1f);
  EXPECT_EQ(k[0]->frames, 2);
  EXPECT_EQ(k[2]->frames, 2);
  EXPECT_EQ(survivor->frames, 2);
  // Six roots less the two victims.
  EXPECT_EQ(world.Roots().size(), 4u);
  // Plenty of spawns and destroys later, the survivors still run once a frame each.
  for (int i = 0; i < 200; ++i) world.Destroy(world.CreateRoot("tmp").AddChild("x"));
  world.Frame(0.1f);
  EXPECT_EQ(survivor->frames, 3);
  EXPECT_EQ(world.Roots().size(), 204u);  // the "tmp" roots stay: only their children went
}

TEST_F(WorldTest, SceneSystemsRunInTheirOrderAfterOnFrameAndGoWithTheScene) {
  // Registered out of order on purpose: SystemOrder decides when a system runs, and the two
  // Physics ones keep the order in which they were added.
  auto add = [this](World& w) {
    w.AddSceneSystem(SystemOrder::Animation, [this](float) { calls.push_back("animation"); });
    w.AddSceneSystem(SystemOrder::Physics, [this](float) { calls.push_back("physics"); });
    w.AddSceneSystem(SystemOrder::Navigation, [this](float) { calls.push_back("navigation"); });
    w.AddSceneSystem(SystemOrder::Physics, [this](float) { calls.push_back("physics2"); });
  };
  world.RegisterScene("Battle", [&](World& w) {
    w.CreateRoot("u").Add<Recorder>().id = "u";
    add(w);
  });
  world.RegisterScene("Menu", [](World& w) { w.CreateRoot("m"); });
  world.LoadScene("Battle");
  world.Frame(0.1f);
  calls.clear();
  world.Frame(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"u.frame", "physics", "physics2", "navigation", "animation"}));
  world.LoadScene("Menu");
  calls.clear();
  world.Frame(0.1f);
  EXPECT_TRUE(calls.empty());
  // The battle reloads itself: its systems come back once, not twice.
  world.LoadScene("Battle");
  world.Frame(0.1f);
  calls.clear();
  world.Frame(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"u.frame", "physics", "physics2", "navigation", "animation"}));
}

// The change of scene must destroy the nodes first and the service after them, so that OnDestroy
// can still use it.
TEST_F(WorldTest, ASceneServiceOutlivesItsScenesNodesAndGoesWithTheScene) {
  world.RegisterScene("Battle", [&](World& w) {
    w.InstallSceneService(std::make_unique<Grid>()).log = &calls;
    w.CreateRoot("u").Add<User>().log = &calls;
  });
  world.RegisterScene("Menu", [](World&) {});
  world.LoadScene("Battle");
  ASSERT_NE(world.Service<Grid>(), nullptr);
  world.LoadScene("Menu");
  EXPECT_EQ(world.Service<Grid>(), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"user saw grid", "grid gone"}));
}

TEST_F(WorldTest, APausedClockStopsTheSimulationButNotTheWidgets) {
  Ticker *unit = nullptr, *button = nullptr;
  int systemRuns = 0;
  world.RegisterScene("Battle", [&](World& w) {
    // Opts this scene in to the clock's speed setting; Menu does not, which the last checks rely
    // on.
    w.Clock().SetSceneScaled(true);
    unit = &w.CreateRoot("unit").Add<Ticker>();
    Node& canvas = w.CreateRoot("canvas");
    // The Rect makes canvas a widget, and that is what exempts the Ticker below it from the pause.
    canvas.Add<Rect>();
    button = &canvas.AddChild("pause").Add<Ticker>();  // under a widget: runs while paused
    w.AddSceneSystem(SystemOrder::Physics, [&](float) { ++systemRuns; });
  });
  world.RegisterScene("Menu", [](World&) {});
  world.LoadScene("Battle");
  world.Frame(0.1f);
  SimulationClock& clock = *world.Service<SimulationClock>();
  clock.SetPaused(true);
  Node& corpse = world.CreateRoot("corpse");
  // Due 0.05 s of game time after a moment when the clock stands still. Five paused frames leave
  // it alive; the first running one adds 0.1 and takes it.
  world.Destroy(corpse, 0.05f);
  const double t = world.Time();
  const float buttonSeen = button->seen;
  const std::size_t unitWoke = unit->woke.size();
  for (int i = 0; i < 5; ++i) world.Frame(0.1f);
  EXPECT_EQ(unit->frames, 1);
  EXPECT_EQ(unit->woke.size(), unitWoke);
  // One frame before the pause and five during it.
  EXPECT_EQ(button->frames, 6);
  EXPECT_EQ(button->seen, buttonSeen);  // dt = 0 while paused
  EXPECT_EQ(systemRuns, 1);
  EXPECT_EQ(world.Time(), t);
  EXPECT_TRUE(corpse.Live());  // no game time passes, so nothing comes due
  clock.SetPaused(false);
  world.Frame(0.1f);
  EXPECT_EQ(unit->frames, 2);
  EXPECT_EQ(systemRuns, 2);
  EXPECT_EQ(world.FindNode("corpse"), nullptr);
  // A scene change unpauses and ends the scaled speed.
  clock.SetSpeed(4);
  clock.SetPaused(true);
  EXPECT_EQ(clock.StepsPerFrame(), 0);
  world.LoadScene("Menu");
  EXPECT_FALSE(clock.Paused());
  // Back to one step although the speed is still 4: the setting survives the change of scene, but
  // Menu is not scaled by it.
  EXPECT_EQ(clock.StepsPerFrame(), 1);
  EXPECT_EQ(clock.Speed(), 4);
}

// Adds a component to its own node while the node is being destroyed.
class LastWords : public Component {
  LEGIONS_COMPONENT(LastWords)
 public:
  void OnDestroy() override { node().Add<Recorder>().id = "late"; }
};

TEST_F(WorldTest, AComponentAddedToANodeBeingDestroyedGoesWithItAndNeverRuns) {
  Node* n = nullptr;
  world.RegisterScene("A", [&](World& w) {
    n = &w.CreateRoot("n");
    n->Add<LastWords>();
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  // LastWords adds a Recorder from inside this destroy. The frames that follow would show whether
  // the newcomer was left in a list of components to start or run.
  world.Destroy(*n);
  world.Frame(0.1f);
  world.Frame(0.1f);
  // Destroyed as it is added (before its id is even set): no create, no frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.destroy"}));
}

}  // namespace
