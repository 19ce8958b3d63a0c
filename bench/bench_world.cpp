// The engine's own costs in a battle-sized scene: 205 units of 7 components each, stepped a
// frame at a time, with 0 or 20 spawns and destroys a frame (floating numbers that live a
// quarter of a second), with and without the UI's layout pass over a screen of widgets; and
// leaving a scene of 20,000 components. The units do a little work each frame so the passes
// are real; the widget screen is about the size of the battle's interface.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kUnits = 205;

// Seven kinds, so the unit's components are not one class seen seven times.
template <int K>
class Part : public Component {
 public:
  std::string_view ClassName() const override { return "Part"; }
  float value = 0.0f;
  void OnFrame(float dt) override { value += dt * (K + 1); }
};

// A floating number: a widget-free node with a mover, as units spawn them in the arena.
class Rise : public Component {
 public:
  std::string_view ClassName() const override { return "Rise"; }
  void OnFrame(float dt) override { node().position.y += dt; }
};

void AddUnit(Node& n) {
  n.Add<Part<0>>();
  n.Add<Part<1>>();
  n.Add<Part<2>>();
  n.Add<Part<3>>();
  n.Add<Part<4>>();
  n.Add<Part<5>>();
  n.Add<Part<6>>();
}

// The battle's interface: a canvas with a title bar, buttons with labels and a list.
void BuildInterface(World& w) {
  Node& canvas = w.CreateRoot("Canvas");
  canvas.Add<Rect>().stretch = true;
  for (int i = 0; i < 12; ++i) {
    Node& b = canvas.AddChild("Button" + std::to_string(i));
    Rect& r = b.Add<Rect>();
    r.position = {-800.0f + 140.0f * i, -480.0f};
    r.size = {120, 60};
    b.Add<Image>();
    b.Add<Button>();
    Node& t = b.AddChild("Text");
    t.Add<Rect>().stretch = true;
    t.Add<Text>().text = "按钮";
  }
  Node& list = canvas.AddChild("List");
  list.Add<Rect>().size = {400, 600};
  list.Add<VerticalList>();
  for (int i = 0; i < 20; ++i) {
    Node& row = list.AddChild("Row");
    row.Add<Rect>().size = {400, 28};
    row.Add<Text>().text = "行";
  }
}

void BuildBattle(World& w, bool withInterface) {
  for (int i = 0; i < kUnits; ++i) AddUnit(w.CreateRoot("Unit"));
  if (withInterface) BuildInterface(w);
}

void Frames(benchmark::State& state, bool layout) {
  const int spawns = static_cast<int>(state.range(0));
  World world;
  UiSystem ui(world);
  world.RegisterScene("Battle", [](World& w) { BuildBattle(w, true); });
  world.RegisterTemplate("Number", [](Node& n) {
    n.Add<Rise>();
    n.Add<Part<0>>();
  });
  world.LoadScene("Battle");
  // A second of warm-up fills the spawn churn to its steady state.
  auto frame = [&] {
    for (int i = 0; i < spawns; ++i) world.Destroy(world.Spawn("Number"), 0.25f);
    world.Frame(kStep);
    if (layout) ui.Layout();
  };
  for (int i = 0; i < 60; ++i) frame();
  for (auto _ : state) frame();
  state.counters["roots"] = static_cast<double>(world.Roots().size());
}

void BM_BattleFrame(benchmark::State& state) { Frames(state, false); }
void BM_BattleFrameWithLayout(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_BattleFrame)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleFrameWithLayout)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

// 205 liveness checks of the units (a target each), through handles, beside the walk of the
// tree that answered the same question before handles.
void Units(World& world, std::vector<Component*>& parts) {
  world.RegisterScene("Battle", [](World& w) { BuildBattle(w, true); });
  world.LoadScene("Battle");
  world.Frame(kStep);
  for (auto& r : world.Roots())
    if (r->name == "Unit") parts.push_back(r->components().back().get());
}

void BM_LivenessByHandle(benchmark::State& state) {
  World world;
  std::vector<Component*> parts;
  Units(world, parts);
  std::vector<Handle<Component>> handles;
  for (Component* c : parts) handles.push_back(MakeHandle(*c));
  for (auto _ : state) {
    int alive = 0;
    for (auto& h : handles) alive += h ? 1 : 0;
    benchmark::DoNotOptimize(alive);
  }
}
BENCHMARK(BM_LivenessByHandle)->Unit(benchmark::kMicrosecond);

void BM_LivenessByTreeWalkReference(benchmark::State& state) {
  World world;
  std::vector<Component*> parts;
  Units(world, parts);
  for (auto _ : state) {
    int alive = 0;
    for (Component* c : parts) {
      bool found = false;
      world.ForEachComponent([&](Component& x) { found = found || &x == c; });
      alive += found ? 1 : 0;
    }
    benchmark::DoNotOptimize(alive);
  }
}
BENCHMARK(BM_LivenessByTreeWalkReference)->Unit(benchmark::kMicrosecond);

// Leaving a scene of 20,000 components (2,857 nodes of 7, plus the interface) for an empty one.
void BM_LeaveScene(benchmark::State& state) {
  World world;
  world.RegisterScene("Big", [](World& w) {
    for (int i = 0; i < 20000 / 7; ++i) AddUnit(w.CreateRoot("Unit"));
  });
  world.RegisterScene("Empty", [](World&) {});
  for (auto _ : state) {
    state.PauseTiming();
    world.LoadScene("Big");
    world.Frame(kStep);
    state.ResumeTiming();
    world.LoadScene("Empty");
  }
}
BENCHMARK(BM_LeaveScene)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
