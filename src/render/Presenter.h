// The presenter: the only code that opens a window, draws, plays sound or reads the OS.
// The game runs the same without one (headless); a presenter only shows it.
#pragma once

#include <memory>
#include <string>

class World;
class UiSystem;
class Sprites;
class AudioBackend;

struct WindowSettings {
  int width = 1600;
  int height = 900;
  bool fullscreen = false;  // the desktop's size, no mode change
  std::string title = "群雄军团";
  std::string fontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  std::string soundDir;  // folder of <clip>.wav files
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Handles the OS events since the last call: pointer and keys go to the UI and input (as
  // posted events for the next frame), focus loss pauses the world, focus gain resumes it.
  // Returns false when the player closed the window.
  virtual bool PumpEvents(World& world, UiSystem& ui) = 0;
  // Draws the laid-out widget tree.
  virtual void Draw(World& world, UiSystem& ui, const Sprites& sprites) = 0;
  // Saves what the window shows as a PNG; on failure returns false and sets error.
  virtual bool SaveScreenshot(const std::string& path, std::string& error) = 0;
  // The sound backend that belongs to this window (a silent one when no device opens).
  virtual AudioBackend& Audio() = 0;
};

// Opens the SDL2 + OpenGL 3.3 window; returns nullptr (and sets error) when it cannot.
std::unique_ptr<Presenter> CreateSdlPresenter(const WindowSettings& settings, std::string& error);
