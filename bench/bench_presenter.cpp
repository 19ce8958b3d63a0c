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
#include "render/Fonts.h"
#include "render/Presenter.h"
#include "render/WidgetPainter.h"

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

void BM_PaintMainScreen(benchmark::State& state) {
  GameOptions o = MainScreenBenchOptions("paint");
  const std::filesystem::path dir = o.dataDir;
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  for (int i = 0; i < 3; ++i) app.Step();

  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = {1920, 1080};
  io.DeltaTime = 1.0f / 60;
  std::vector<unsigned char> bytes;
  std::string error;
  GameFonts fonts;
  if (!ReadFontFile(WindowSettings{}.fontPath, bytes, error) || !BuildGameFonts(*io.Fonts, bytes, 30, fonts, error)) {
    state.SkipWithError(error.c_str());
    ImGui::DestroyContext(ctx);
    return;
  }
  int vertices = 0;
  std::set<ImWchar> missing;
  for (auto _ : state) {
    app.ui().Layout();
    missing.clear();
    CollectMissingGlyphs(app.world(), fonts, &app.sprites(), missing);
    ImGui::NewFrame();
    PaintContext pc;
    pc.list = ImGui::GetBackgroundDrawList();
    pc.box = Letterbox::Fit(1920, 1080);
    pc.fonts = &fonts;
    pc.sprites = &app.sprites();
    PaintWidgets(app.world(), pc);
    ImGui::Render();
    vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  state.counters["vertices"] = vertices;
  ImGui::DestroyContext(ctx);
  app.Quit();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PaintMainScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
