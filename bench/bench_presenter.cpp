// The presenter's CPU costs that do not need a window: building the font atlas (at start-up
// and after a big resize) and, each frame, checking the texts for missing characters and
// turning the main screen's widget tree into draw lists. The GPU side is the driver's and is not measured here.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <imgui.h>

#include "BenchGame.h"
#include "app/GameApp.h"
#include "battle/FightManager.h"
#include "battle/TrialArmy.h"
#include "platform/scene/Graphics.h"
#include "render/Fonts.h"
#include "render/Presenter.h"
#include "render/WidgetPainter.h"
#include "render/WorldFrame.h"
#include "state/DataManager.h"

namespace {

void BM_BuildFontAtlas(benchmark::State& state) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadFontFile(WindowSettings{}.fontPath, bytes, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const float size = static_cast<float>(state.range(0));
  int width = 0, height = 0;
  for (auto _ : state) {
    ImFontAtlas atlas;
    GameFonts fonts;
    if (!BuildGameFonts(atlas, bytes, size, fonts, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    width = atlas.TexWidth;
    height = atlas.TexHeight;
  }
  state.counters["atlas_w"] = width;
  state.counters["atlas_h"] = height;
}
// 14: the smallest window; 30: a 1080p window; 44: the largest size built.
BENCHMARK(BM_BuildFontAtlas)->Arg(14)->Arg(30)->Arg(44)->Unit(benchmark::kMillisecond);

// An ImGui context of a 1080p window with the game's fonts, for painting without a window.
struct PaintTarget {
  PaintTarget() {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1920, 1080};
    io.DeltaTime = 1.0f / 60;
    std::vector<unsigned char> bytes;
    if (!ReadFontFile(WindowSettings{}.fontPath, bytes, error) || !BuildGameFonts(*io.Fonts, bytes, 30, fonts, error))
      if (error.empty()) error = "the fonts could not be built";
  }
  ~PaintTarget() { ImGui::DestroyContext(ctx); }
  // What the painter needs for one frame of the game's widgets; call after ImGui::NewFrame.
  PaintContext Frame(GameApp& app) {
    PaintContext pc;
    pc.list = ImGui::GetBackgroundDrawList();
    pc.box = Letterbox::Fit(1920, 1080);
    pc.fonts = &fonts;
    pc.sprites = &app.sprites();
    return pc;
  }
  PaintTarget(const PaintTarget&) = delete;
  PaintTarget& operator=(const PaintTarget&) = delete;
  ImGuiContext* ctx = nullptr;
  GameFonts fonts;
  std::string error;
};

void BM_PaintMainScreen(benchmark::State& state) {
  GameOptions o = MainScreenBenchOptions("paint");
  const std::filesystem::path dir = o.dataDir;
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  for (int i = 0; i < 3; ++i) app.Step();

  PaintTarget target;
  if (!target.error.empty()) {
    state.SkipWithError(target.error.c_str());
    return;
  }
  GameFonts& fonts = target.fonts;
  int vertices = 0;
  std::set<ImWchar> missing;
  for (auto _ : state) {
    app.ui().Layout();
    missing.clear();
    CollectMissingGlyphs(app.world(), fonts, &app.sprites(), missing);
    ImGui::NewFrame();
    PaintContext pc = target.Frame(app);
    PaintWidgets(app.world(), pc);
    ImGui::Render();
    vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  state.counters["vertices"] = vertices;
  app.Quit();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PaintMainScreen)->Unit(benchmark::kMicrosecond);

// The main thread's share of a 205-unit battle frame outside the OpenGL driver: the
// simulation step, the widget layout, painting every health bar, floating number and widget
// into draw lists, and building the world pass's instance lists; beside it, the simulation
// step alone. The argument is the graphics preset (0 low, 1 medium, 2 high).
void BM_BattleFrameMainThread(benchmark::State& state) {
  const GraphicsQuality quality = static_cast<GraphicsQuality>(state.range(0));
  const bool simulationOnly = state.range(1) != 0;
  GameOptions o = MainScreenBenchOptions("battle-paint");
  const std::filesystem::path dir = o.dataDir;
  o.fixedStep = 1.0f / 60;
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  for (int i = 0; i < 3; ++i) app.Step();
  auto enter = [&app] {
    DeployTrialArmy(*DataManager::Instance, {5, 100, true});
    HandOverFloor(*DataManager::Instance, 1);
    app.world().LoadScene("BattleField");
    // Into the thick of it: the sides have met and the numbers fly.
    for (int i = 0; i < 4 * 60; ++i) app.Step();
  };
  enter();

  PaintTarget target;
  if (!target.error.empty()) {
    state.SkipWithError(target.error.c_str());
    return;
  }
  const GraphicsPreset preset = PresetFor(quality);
  MeshLibrary library;
  WorldFrameBuilder builder(library);
  WorldFrame frame;
  int vertices = 0, units = 0;
  for (auto _ : state) {
    app.Step();
    FightManager* fm = FightManager::Instance;
    if (!fm || fm->list敌军.empty() || fm->list我军.empty()) {
      state.PauseTiming();
      enter();
      state.ResumeTiming();
      continue;
    }
    units = static_cast<int>(fm->list敌军.size() + fm->list我军.size());
    if (simulationOnly) continue;
    app.ui().Layout();
    ImGui::NewFrame();
    PaintContext pc = target.Frame(app);
    pc.anchoredTexts = preset.floatingNumbers;
    PaintWidgets(app.world(), pc);
    ImGui::Render();
    vertices = ImGui::GetDrawData()->TotalVtxCount;
    builder.Build(app.world(), 16.0f / 9.0f, frame, WorldDetail{preset.shadows, preset.handModels});
    benchmark::DoNotOptimize(frame.instances);
  }
  state.counters["units"] = units;
  state.counters["ui_vertices"] = vertices;
  state.counters["instances"] = frame.instances;
  app.Quit();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BattleFrameMainThread)
    ->ArgNames({"preset", "simulation_only"})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
