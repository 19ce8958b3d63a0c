// The CPU side of drawing one frame of a full tower battle: five generals with their hand
// models, a hundred legion soldiers, a hundred monsters, arrows in flight, skill effects
// and the ground, all posed by their motion and grouped into per-model instance lists
// (what the world pass uploads each frame). Beside it, a plain walk over the same Visuals
// that only reads each world matrix: the ratio shows what posing and grouping add.
//
//   taskset -c 3 build/rel/bench_render
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Visual.h"
#include "platform/ui/UiSystem.h"
#include "render/Meshes.h"
#include "render/WorldFrame.h"

namespace {

const char* const kLegions[] = {"turtle", "crab", "slime", "skeleton", "bat", "dragon", "wolf", "demon", "archer"};
const char* const kMotions[] = {"idle", "run", "attack", "run", "death", "skill旋风斩", "attack2"};
const char* const kHands[] = {"树枝", "剑", "刀", "斧", "枪", "箭", "木盾", "终极盾", "弓箭"};

Visual& Add(Node& n, const std::string& model, glm::vec4 tint = glm::vec4(1)) {
  Visual& v = n.Add<Visual>();
  v.model = model;
  v.tint = tint;
  return v;
}

void BuildBattle(World& w) {
  Node& cam = w.CreateRoot("Main Camera");
  cam.position = {0, 18, -10};
  cam.rotation = Transform::LookRotation(glm::vec3{0, 0, 5} - cam.position);
  cam.Add<Camera>();
  Add(w.CreateRoot("Ground"), "ground").size = 48;
  const glm::vec4 ally{0.35f, 0.6f, 1, 1}, enemy{1, 0.35f, 0.3f, 1};
  int k = 0;
  auto unit = [&](const std::string& model, glm::vec3 at, glm::vec4 tint) -> Node& {
    Node& n = w.CreateRoot(model);
    n.position = at;
    n.rotation = glm::angleAxis(glm::radians(static_cast<float>(k * 37 % 360)), glm::vec3(0, 1, 0));
    Visual& v = Add(n, model, tint);
    v.motion = kMotions[k % 7];
    v.motionTime = 0.05f * static_cast<float>(k % 13);
    ++k;
    // Every unit carries a health bar and a damage anchor, as in the battle.
    n.AddChild("Canvas_HealthBar");
    n.AddChild("DamagePos").position = {0, 2.2f, 0};
    return n;
  };
  for (int g = 0; g < 5; ++g) {
    Node& general = unit("general", {g * 11.0f - 22, 0, 0}, ally);
    Node& right = general.AddChild("HandR");
    Node& left = general.AddChild("HandL");
    for (int h = 0; h < 9; ++h) {
      Node& hand = (h < 6 ? right : left).AddChild(kHands[h]);
      Add(hand, std::string("hand:") + kHands[h]);
      hand.SetActive(h == g || h == 6 + g % 3);  // one main-hand and one off-hand model shown
    }
    for (int s = 0; s < 20; ++s)
      unit(kLegions[(g * 2 + s / 10) % 9], {g * 11.0f - 22 + (s % 10) - 4.5f, 0, -2.0f - (s / 10)}, ally);
  }
  for (int e = 0; e < 100; ++e) unit(e % 3 ? "monster:melee" : "monster:ranged", {(e % 50) - 25.0f, 0, 15.0f + e / 50}, enemy);
  for (int a = 0; a < 20; ++a) {
    Node& arrow = w.CreateRoot("Arrow");
    arrow.position = {a * 2.0f - 20, 1.2f, 6};
    Add(arrow, "arrow");
  }
  for (const char* fx : {"effect:旋风斩", "effect:横扫千军", "effect:命疗术"}) Add(w.CreateRoot(fx), fx);
}

struct Battle {
  Battle() {
    world.RegisterScene("B", BuildBattle);
    world.LoadScene("B");
    world.Frame(1.0f / 60);
  }
  World world;
};

void BM_WorldFrame205Units(benchmark::State& state) {
  Battle b;
  MeshLibrary lib;
  WorldFrameBuilder builder(lib);
  WorldFrame frame;
  for (auto _ : state) {
    builder.Build(b.world, 16.0f / 9.0f, frame);
    benchmark::DoNotOptimize(frame.texels.data());
  }
  state.counters["instances"] = frame.instances;
  state.counters["draw_calls"] = static_cast<double>(frame.batches.size());
  state.counters["texel_KB"] = static_cast<double>(frame.texels.size() * sizeof(glm::vec4)) / 1024.0;
}
BENCHMARK(BM_WorldFrame205Units)->Unit(benchmark::kMicrosecond);

// The least any drawing must do: find the shown Visuals and read their world matrices.
void BM_PlainWalkOfTheSameVisuals(benchmark::State& state) {
  Battle b;
  std::vector<glm::mat4> out;
  for (auto _ : state) {
    out.clear();
    ForEachVisual(b.world, [&](const Visual& v) {
      if (v.visible && IsShown(v.node())) out.push_back(v.node().WorldMatrix());
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["visuals"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PlainWalkOfTheSameVisuals)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
