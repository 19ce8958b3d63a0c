/*
 * Turns a quality level into drawing switches, converts levels to and from their preference words,
 * and recognises software renderers by name.
 */
#include "platform/scene/Graphics.h"

#include <algorithm>
#include <cctype>
#include <string>

GraphicsPreset PresetFor(GraphicsQuality quality) {
  // The struct's defaults are the High preset, so the other cases set just what differs; changing
  // a default changes High too.
  GraphicsPreset p;
  switch (quality) {
    case GraphicsQuality::High:
      break;
    case GraphicsQuality::Medium:
      p.samples = 2;
      p.renderScale = 0.75f;
      break;
    case GraphicsQuality::Low:
      p.samples = 0;
      p.shadows = false;
      p.renderScale = 0.5f;
      p.handModels = false;
      p.floatingNumbers = false;
      p.pixelLighting = false;
      break;
  }
  return p;
}

const char* QualityName(GraphicsQuality quality) {
  switch (quality) {
    case GraphicsQuality::Low:
      return "low";
    case GraphicsQuality::Medium:
      return "medium";
    case GraphicsQuality::High:
      return "high";
  }
  return "high";
}

std::optional<GraphicsQuality> ParseQuality(std::string_view name) {
  // Comparing with QualityName itself keeps both directions in step; the match is exact, case
  // included.
  for (GraphicsQuality q : {GraphicsQuality::Low, GraphicsQuality::Medium, GraphicsQuality::High})
    if (name == QualityName(q)) return q;
  return std::nullopt;
}

bool IsSoftwareRenderer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // A substring is enough, so a name followed by version details still matches.
  for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}
