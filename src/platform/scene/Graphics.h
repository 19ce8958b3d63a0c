// How much the window draws: three presets a player picks from (the preference
// `graphicsQuality`: "low", "medium", "high", or "auto"), each a set of switches the world
// pass and the widget painter read every frame. "auto" is high on a graphics card and low on
// a software renderer, where every pixel and every instance costs processor time.
//
// One GraphicsSettings lives for the whole run, as the world's service; headless runs keep
// it too (nothing reads it there).
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class GraphicsQuality { Low, Medium, High };

struct GraphicsPreset {
  int samples = 4;            // multisampling of the world pass (0: none)
  bool shadows = true;        // the blob under each unit
  float renderScale = 1.0f;   // the world pass's pixels per window pixel, each way (0.25..1)
  bool handModels = true;     // weapons and shields in the units' hands
  bool floatingNumbers = true;  // the damage and heal numbers over the units
  // Light worked out for every pixel; off, for the corners of each face, which looks much
  // the same on these flat faces and saves a software renderer most of its pixel work.
  bool pixelLighting = true;
};

GraphicsPreset PresetFor(GraphicsQuality quality);
const char* QualityName(GraphicsQuality quality);
// "low", "medium" or "high"; nullopt for anything else ("auto" included).
std::optional<GraphicsQuality> ParseQuality(std::string_view name);
// Whether an OpenGL renderer string names a renderer that draws on the processor.
bool IsSoftwareRenderer(std::string_view glRenderer);

class GraphicsSettings {
 public:
  static constexpr const char* kPref = "graphicsQuality";

  // The player's choice; nullopt is "auto".
  void Choose(std::optional<GraphicsQuality> quality) { chosen_ = quality; }
  const std::optional<GraphicsQuality>& Chosen() const { return chosen_; }
  // What the window learnt of its renderer, for "auto".
  void SetSoftwareRenderer(bool software) { software_ = software; }
  bool SoftwareRenderer() const { return software_; }

  GraphicsQuality Effective() const { return chosen_ ? *chosen_ : software_ ? GraphicsQuality::Low : GraphicsQuality::High; }
  GraphicsPreset Preset() const { return PresetFor(Effective()); }

 private:
  std::optional<GraphicsQuality> chosen_;
  bool software_ = false;
};
