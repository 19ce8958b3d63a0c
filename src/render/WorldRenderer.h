// The world pass: draws the live Visuals seen by the main camera into an off-screen
// multisampled colour + depth target the size of the letterboxed picture; the presenter
// then copies it into the window under the widgets. Keeping the picture means a
// screenshot redraws exactly what was shown. Nothing is drawn (and nothing copied) while
// the world has no camera, so the screens without an arena cost nothing.
//
// Needs the window's OpenGL 3.3 context to be current for every call.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/scene/Graphics.h"
#include "render/Meshes.h"
#include "render/WorldFrame.h"

class World;
class Sprites;

// Pictures of models drawn once into one texture, for the sprites that name a model.
struct PortraitAtlas {
  unsigned texture = 0;  // an OpenGL 2D texture, transparent where no model is
  struct Cell {
    float u0, v0, u1, v1;  // the picture's corners, top left and bottom right, in texture space
  };
  std::unordered_map<std::string, Cell> cells;  // by sprite name
  const Cell* Find(const std::string& sprite) const {
    auto it = cells.find(sprite);
    return it == cells.end() ? nullptr : &it->second;
  }
};

class WorldRenderer {
 public:
  WorldRenderer();
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // Builds the frame's instance lists and draws them for a picture of width x height
  // pixels (the letterboxed 16:9 picture), into a target of that size times the preset's
  // render scale, with its multisampling. False with `error` when the GPU side failed;
  // the window then shows the widgets alone.
  bool Render(const World& world, int width, int height, const GraphicsPreset& preset, std::string& error);
  // Copies the last picture into the bound window framebuffer with its lower left corner
  // at (x, y) pixels, stretched to the picture's size; does nothing when the last frame
  // had no camera.
  void Composite(int x, int y) const;

  // Draws every sprite that names a model, lit from the front and framed to fill its cell,
  // into `atlas` (made anew). False with `error` when the GPU side failed.
  bool RenderPortraits(const Sprites& sprites, PortraitAtlas& atlas, std::string& error);
  static void ReleasePortraits(PortraitAtlas& atlas);

  // Frees the GPU objects; the context must still be current. The next Render makes them again.
  void Release();

  const WorldFrame& LastFrame() const { return frame_; }
  int DrawCalls() const { return drawCalls_; }

 private:
  struct Gl;
  bool EnsureGl(std::string& error);
  bool EnsureTarget(int width, int height, int samples, std::string& error);

  MeshLibrary library_;
  WorldFrameBuilder builder_;
  WorldFrame frame_;
  std::unique_ptr<Gl> gl_;
  bool shown_ = false;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  int drawCalls_ = 0;
};
