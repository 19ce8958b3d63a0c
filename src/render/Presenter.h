// The presenter: the only code that opens a window, draws, plays sound or reads the OS.
// The game runs the same without one (headless); a presenter only shows it.
#pragma once

#include <memory>
#include <optional>
#include <string>

class World;
class UiSystem;
class Sprites;
class AudioBackend;

// Where the window is and how large, as the player left it (restored at the next start).
struct WindowGeometry {
  int x = 0, y = 0;
  int width = 0, height = 0;  // 0: unknown
  bool maximized = false;
};

struct WindowSettings {
  int width = 1600;
  int height = 900;
  bool fullscreen = false;  // the desktop's size, no mode change
  std::optional<WindowGeometry> remembered;  // overrides width and height, and places the window
  bool vsync = true;                         // wait for the display at each swap when the driver can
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
  // Draws the laid-out widget tree. A frame that would show exactly what the window shows
  // already is built but not rendered (most of the cost with a software renderer), unless
  // the window asked for a redraw or a 3D world is on screen, which always moves.
  virtual void Draw(World& world, UiSystem& ui, const Sprites& sprites) = 0;
  // Whether the last Draw rendered and swapped (false: it was the picture already shown).
  virtual bool Rendered() const = 0;
  // False while the window is minimised or hidden: nothing needs drawing then.
  virtual bool Visible() const = 0;
  // The display's refresh rate in Hz, 0 when the system does not say.
  virtual int RefreshRate() const = 0;
  // Whether a swap waits for the display (vsync is on and the driver honours it).
  virtual bool SwapWaits() const = 0;
  // The window as it is now, to be remembered (its size before fullscreen or maximising).
  virtual WindowGeometry Geometry() const = 0;
  // The window's drawing area now, in window units (what pointer positions are measured in).
  virtual void ClientSize(int& width, int& height) const = 0;
  // Saves what the window shows as a PNG; on failure returns false and sets error.
  virtual bool SaveScreenshot(const std::string& path, std::string& error) = 0;
  // The sound backend that belongs to this window (a silent one when no device opens).
  virtual AudioBackend& Audio() = 0;
  // Whether the window covers the desktop, and the switch (as F11 does).
  virtual bool Fullscreen() const = 0;
  virtual void SetFullscreen(bool on) = 0;
};

// Opens the SDL2 + OpenGL 3.3 window; returns nullptr (and sets error) when it cannot.
std::unique_ptr<Presenter> CreateSdlPresenter(const WindowSettings& settings, std::string& error);
