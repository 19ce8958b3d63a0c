// The window: SDL2 for the OS, OpenGL 3.3 for pixels, Dear ImGui for drawing.
//
// Text fields are edited by the UI system, not by ImGui: every key and every piece of typed
// text is posted to the world in the order it came, so a key pressed and let go within one
// frame, or a click into another field followed at once by typing, lands as it would for
// any fast typist (ImGui of this version keeps key states, not a queue, and loses both).
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/ui/UiSystem.h"
#include "render/Fonts.h"
#include "render/Icon.h"
#include "render/Letterbox.h"
#include "render/Png.h"
#include "render/Presenter.h"
#include "render/SdlAudio.h"
#include "platform/scene/Graphics.h"
#include "render/WidgetPainter.h"
#include "render/WorldRenderer.h"

namespace {

// Reference units one wheel notch scrolls a list.
constexpr float kWheelStep = 80.0f;
// A rebuild of the font atlas costs a few frames, so small resizes keep the current size.
constexpr float kFontRebuildRatio = 0.2f;
// Characters added for names beyond the built-in set; a bound keeps the atlas small even
// if something shows a flood of rare characters.
constexpr std::size_t kMaxExtraGlyphs = 1500;

// The keys whose held state steers (the joystick's keys): WASD and the arrows; 0 for others.
int HeldKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_w: return 'W';
    case SDLK_a: return 'A';
    case SDLK_s: return 'S';
    case SDLK_d: return 'D';
    case SDLK_LEFT: return Input::kLeft;
    case SDLK_RIGHT: return Input::kRight;
    case SDLK_UP: return Input::kUp;
    case SDLK_DOWN: return Input::kDown;
    default: return 0;
  }
}

// The editing key a key press stands for, if any.
std::optional<UiSystem::FieldKey> FieldKeyFor(SDL_Keycode k, bool ctrl) {
  using K = UiSystem::FieldKey;
  switch (k) {
    case SDLK_BACKSPACE: return K::Backspace;
    case SDLK_DELETE: case SDLK_KP_PERIOD: return ctrl || k == SDLK_DELETE ? std::optional(K::Delete) : std::nullopt;
    case SDLK_LEFT: return K::Left;
    case SDLK_RIGHT: return K::Right;
    case SDLK_HOME: return K::Home;
    case SDLK_END: return K::End;
    case SDLK_TAB: return K::Tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return K::Enter;
    case SDLK_ESCAPE: return K::Escape;
    default: break;
  }
  if (!ctrl) return std::nullopt;
  switch (k) {
    case SDLK_a: return K::SelectAll;
    case SDLK_c: return K::Copy;
    case SDLK_x: return K::Cut;
    case SDLK_v: return K::Paste;
    default: return std::nullopt;
  }
}

class SdlPresenter final : public Presenter {
 public:
  ~SdlPresenter() override { Close(); }

  bool Open(const WindowSettings& s, std::string& error) {
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot open a window (is DISPLAY set?): ") + SDL_GetError();
      return false;
    }
    sdlUp_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = s.width, h = s.height;
    bool maximized = false;
    if (s.remembered && s.remembered->width > 0 && s.remembered->height > 0 && OnSomeDisplay(*s.remembered)) {
      x = s.remembered->x;
      y = s.remembered->y;
      w = s.remembered->width;
      h = s.remembered->height;
      maximized = s.remembered->maximized;
    }
    window_ = SDL_CreateWindow(s.title.c_str(), x, y, std::max(w, 320), std::max(h, 180),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (maximized ? SDL_WINDOW_MAXIMIZED : 0) |
                                   (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window_) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    SetIcon(s.fontPath);
    normal_ = {x, y, std::max(w, 320), std::max(h, 180), maximized};
    if (x == SDL_WINDOWPOS_CENTERED) SDL_GetWindowPosition(window_, &normal_.x, &normal_.y);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
      error = std::string("OpenGL 3.3 is not available: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    // Late swaps tear rather than wait a whole frame where the driver can (-1); a driver
    // without vsync (a virtual display, some remote sessions) leaves pacing to the loop.
    swapWaits_ = s.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!s.vsync) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) == 0)
      refreshRate_ = mode.refresh_rate;

    IMGUI_CHECKVERSION();
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the editor's layout is worth a file in the player's folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_)) {
      error = "the window's input could not be set up";
      return false;
    }
    sdlBackendUp_ = true;
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
      error = "the OpenGL 3.3 renderer could not be set up";
      return false;
    }
    glBackendUp_ = true;

    if (!ReadFontFile(s.fontPath, fontBytes_, error)) return false;
    if (!EnsureFonts(CurrentBox().scale, {}, error)) return false;

    // SDL starts with text input on; it belongs on only while a field is on screen, or the
    // IME would swallow the letter keys the game reads.
    SDL_StopTextInput();
    audio_ = CreateSdlAudio(s.soundDir);
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    rendererName_ = renderer ? reinterpret_cast<const char*>(renderer) : "(unknown)";
    softwareRenderer_ = IsSoftwareRenderer(rendererName_);
    Log::Info("window open: {}x{}, OpenGL {}, display {} Hz, vsync {}", w, h,
              version ? reinterpret_cast<const char*>(version) : "(unknown)", refreshRate_, swapWaits_ ? "on" : "off");
    return true;
  }

  bool PumpEvents(World& world, UiSystem& ui) override {
    bool open = true;
    // Motion is merged: only the last position before a press, a release or the end counts.
    bool dragged = false;
    glm::vec2 drag{0, 0};
    auto flushDrag = [&] {
      if (!dragged) return;
      glm::vec2 p = drag;
      world.Post([&ui, p] { ui.PointerMove(p.x, p.y); });
      dragged = false;
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          open = false;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != SDL_GetWindowID(window_)) break;
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Key-ups go to the window that has the keyboard: nothing held stays held.
            world.input().ReleaseKeys();
            SetPaused(world, true);
          }
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SetPaused(world, false);
          // What the window showed may be gone: the next frame is drawn whatever it holds.
          redraw_ = true;
          RememberGeometry();
          break;
        case SDL_APP_DIDENTERBACKGROUND:
          SetPaused(world, true);
          break;
        case SDL_APP_DIDENTERFOREGROUND:
          SetPaused(world, false);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          // Touch arrives here too: SDL turns a finger into the left button by default.
          if (e.button.button != SDL_BUTTON_LEFT) break;
          flushDrag();
          glm::vec2 p = ToReference(e.button.x, e.button.y);
          if (e.type == SDL_MOUSEBUTTONDOWN)
            world.Post([&ui, p] { ui.PointerDown(p.x, p.y); });
          else
            world.Post([&ui, p] { ui.PointerUp(p.x, p.y); });
          break;
        }
        case SDL_MOUSEMOTION:
          if (e.motion.state & SDL_BUTTON_LMASK) {
            drag = ToReference(e.motion.x, e.motion.y);
            dragged = true;
          }
          break;
        case SDL_MOUSEWHEEL: {
          float notches = e.wheel.preciseY;
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          glm::vec2 p = ToReference(mx, my);
          // Wheel up shows what is above: the content moves down, the offset shrinks.
          float dy = -notches * kWheelStep;
          world.Post([&ui, p, dy] { ui.Wheel(p.x, p.y, dy); });
          break;
        }
        case SDL_KEYDOWN: {
          const SDL_Keycode k = e.key.keysym.sym;
          if (!e.key.repeat) {
            // Desktop keys work on every screen, a field being edited or not.
            if (k == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
              open = false;  // as closing the window: the quit save runs
              break;
            }
            if (k == SDLK_F11) {
              SetFullscreen(!Fullscreen());
              break;
            }
            // Enter reaches the game also when it ends the edit of a field (a name, then Enter).
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) world.input().PressKey(Input::kEnter);
          }
          PostKeyDown(world, ui, e.key);
          break;
        }
        case SDL_KEYUP:
          // Always heard, so a key let go while a field took the focus does not stay down; in
          // order with the presses, so a tap within one frame does not stay down either.
          if (int held = HeldKey(e.key.keysym.sym))
            world.Post([&world, held] { world.input().SetKeyHeld(held, false); });
          break;
        case SDL_TEXTEDITING:
          composition_ = e.edit.text;
          break;
        case SDL_TEXTINPUT: {
          composition_.clear();
          std::string text = e.text.text;
          world.Post([&ui, text] { ui.TypeText(text); });
          break;
        }
        default:
          break;
      }
    }
    flushDrag();
    return open;
  }

  void Draw(World& world, UiSystem& ui, const Sprites& sprites) override {
    SDL_GL_MakeCurrent(window_, gl_);
    if (swapPending_) {
      SDL_GL_SwapWindow(window_);
      swapPending_ = false;
    }
    Letterbox box = CurrentBox();
    ui.Layout();
    // Characters about to be shown that the atlas lacks (a typed name, say) are added
    // before the frame, so they never show as fallback marks.
    std::set<ImWchar> missing;
    CollectMissingGlyphs(world, fonts_, &sprites, missing);
    MissingGlyphs(fonts_, composition_, missing);
    std::string error;
    if (!EnsureFonts(box.scale, missing, error) && !fontErrorLogged_) {
      Log::Error("{}", error);
      fontErrorLogged_ = true;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    framesBegun_ = true;
    DrawWorld(world, box);

    InputField* field = EditedField(world, ui);
    MeasureWithFont(ui, box);
    PaintContext ctx;
    ctx.list = ImGui::GetBackgroundDrawList();
    ctx.box = box;
    ctx.fonts = &fonts_;
    ctx.sprites = &sprites;
    ctx.editing = field;
    ctx.anchoredTexts = preset_.floatingNumbers;
    EnsurePortraits(sprites);
    ctx.portraits = &portraits_;
    bool fieldShown = false;
    ctx.fieldShown = &fieldShown;
    PaintWidgets(world, ctx);
    ListenForText(fieldShown);
    if (field && fonts_.body) PlaceComposition(*field, ctx);

    ImGui::Render();
    // An unchanged menu costs the building of its draw lists, not their rendering.
    const std::uint64_t picture = HashDrawData(ImGui::GetDrawData(), box);
    rendered_ = redraw_ || !drawn_ || picture != shownPicture_ || Camera::Main(world) != nullptr;
    if (!rendered_) return;
    RenderDrawData(ImGui::GetDrawData());
    if (softwareRenderer_) {
      // A renderer on the processor finishes the frame on its own threads while the next
      // simulation step runs; the swap, which waits for it, comes at the next frame's start.
      glFlush();
      swapPending_ = true;
    } else {
      SDL_GL_SwapWindow(window_);
    }
    drawn_ = true;
    redraw_ = false;
    shownPicture_ = picture;
  }

  bool Rendered() const override { return rendered_; }
  bool Visible() const override {
    return !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
  }
  int RefreshRate() const override { return refreshRate_; }
  bool SwapWaits() const override { return swapWaits_; }
  WindowGeometry Geometry() const override {
    WindowGeometry g = normal_;
    g.maximized = SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED;
    return g;
  }

  void ClientSize(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }

  bool SaveScreenshot(const std::string& path, std::string& error) override {
    ImDrawData* dd = ImGui::GetDrawData();
    if (!drawn_ || !dd || !dd->Valid) {
      error = "nothing has been drawn yet";
      return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    // The front buffer is the compositor's after a swap; drawing the last frame again into
    // the back buffer gives exactly the pixels the player saw.
    int w = 0, h = 0;
    RenderDrawData(dd, &w, &h);
    glFinish();
    if (w <= 0 || h <= 0) {
      error = "the window has no pixels (minimised?)";
      return false;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (GLenum gle = glGetError(); gle != GL_NO_ERROR) {
      error = "cannot read the window's pixels (OpenGL error " + std::to_string(gle) + ")";
      return false;
    }
    return WritePngRgb(path, w, h, pixels, /*bottomUp=*/true, error);
  }

  AudioBackend& Audio() override { return audio_ ? *audio_ : silent_; }

  bool Fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
  void SetFullscreen(bool on) override {
    if (on == Fullscreen()) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw_ = true;
  }

 private:
  void Close() {
    audio_.reset();
    if (gl_) {
      SDL_GL_MakeCurrent(window_, gl_);
      world3d_.Release();  // its GPU objects go with the context
      WorldRenderer::ReleasePortraits(portraits_);
      portraitsTried_ = false;
    }
    if (glBackendUp_) ImGui_ImplOpenGL3_Shutdown();
    if (sdlBackendUp_) ImGui_ImplSDL2_Shutdown();
    if (imgui_) ImGui::DestroyContext(imgui_);
    if (textInput_) SDL_StopTextInput();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlUp_) SDL_Quit();
    glBackendUp_ = sdlBackendUp_ = sdlUp_ = false;
    imgui_ = nullptr;
    gl_ = nullptr;
    window_ = nullptr;
  }

  // The size and place of the window while it is neither maximised nor fullscreen, so that
  // leaving either (at the next start) gives back the window the player had.
  void RememberGeometry() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED))
      return;
    SDL_GetWindowPosition(window_, &normal_.x, &normal_.y);
    SDL_GetWindowSize(window_, &normal_.width, &normal_.height);
  }

  // A remembered place on a display that is no longer there would open the window off screen.
  static bool OnSomeDisplay(const WindowGeometry& g) {
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect r{};
      if (SDL_GetDisplayBounds(i, &r) != 0) continue;
      const int cx = g.x + g.width / 2, cy = g.y + g.height / 2;
      if (cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h) return true;
    }
    return false;
  }

  void SetIcon(const std::string& fontPath) {
    constexpr int kSize = 64;
    std::vector<std::uint8_t> pixels = DrawIcon(kSize, fontPath);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // FNV-1a over everything that decides the picture: vertices, indices, textures, clips.
  static std::uint64_t HashDrawData(const ImDrawData* dd, const Letterbox& box) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
      const auto* p = static_cast<const unsigned char*>(data);
      for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(&box, sizeof box);
    if (!dd) return h;
    for (int i = 0; i < dd->CmdListsCount; ++i) {
      const ImDrawList* list = dd->CmdLists[i];
      mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
      mix(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        mix(&cmd.ClipRect, sizeof cmd.ClipRect);
        mix(&cmd.TextureId, sizeof cmd.TextureId);
        mix(&cmd.ElemCount, sizeof cmd.ElemCount);
        mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
        mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
      }
    }
    return h;
  }

  Letterbox CurrentBox() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Letterbox::Fit(static_cast<float>(w), static_cast<float>(h));
  }

  glm::vec2 ToReference(int x, int y) const {
    return CurrentBox().ToReference({static_cast<float>(x), static_cast<float>(y)});
  }

  void SetPaused(World& world, bool paused) {
    // Only changes count: the first focus gain at start-up is no resume.
    if (paused == paused_) return;
    paused_ = paused;
    world.Pause(paused);
  }

  // Rebuilds the atlas when the window scale moved far enough or characters are missing.
  bool EnsureFonts(float scale, const std::set<ImWchar>& missing, std::string& error) {
    std::vector<ImWchar> added;
    for (ImWchar c : missing)
      if (!absentGlyphs_.count(c) && !extraGlyphs_.count(c) && extraGlyphs_.size() + added.size() < kMaxExtraGlyphs)
        added.push_back(c);
    float size = fonts_.body ? fonts_.bodySize : BodyPixelSizeFor(scale);
    const float want = BodyPixelSizeFor(scale);
    const bool resized = !fonts_.body || std::abs(want - fonts_.bodySize) >= fonts_.bodySize * kFontRebuildRatio;
    if (resized) size = want;
    if (!resized && added.empty()) return true;
    extraGlyphs_.insert(added.begin(), added.end());

    if (framesBegun_) ImGui_ImplOpenGL3_DestroyFontsTexture();
    bool ok = BuildGameFonts(*ImGui::GetIO().Fonts, fontBytes_, size, fonts_, error, extraGlyphs_);
    ImGui::GetIO().FontDefault = fonts_.body;
    // Before the first frame the renderer uploads the atlas itself.
    if (ok && framesBegun_) ImGui_ImplOpenGL3_CreateFontsTexture();
    if (!ok) return false;
    // What the font file itself lacks is not asked for again.
    for (ImWchar c : added)
      if (!fonts_.body->FindGlyphNoFallback(c)) {
        absentGlyphs_.insert(c);
        extraGlyphs_.erase(c);
      }
    if (!added.empty()) Log::Info("font: {} characters added for the texts on screen", added.size());
    return true;
  }

  // The model pictures, drawn once for the sprites that name a model (again after the
  // context was lost); a failure leaves the glyphs.
  void EnsurePortraits(const Sprites& sprites) {
    if (portraitsTried_) return;
    portraitsTried_ = true;
    std::string error;
    if (!world3d_.RenderPortraits(sprites, portraits_, error))
      Log::Error("{}", error);
    else
      Log::Info("portraits: {} pictures drawn from the models", portraits_.cells.size());
  }

  // The player's graphics preset; "auto" learns here whether the renderer is the processor.
  GraphicsPreset CurrentPreset(World& world) {
    GraphicsSettings* settings = world.Service<GraphicsSettings>();
    if (!settings) return GraphicsPreset{};
    settings->SetSoftwareRenderer(softwareRenderer_);
    const GraphicsQuality q = settings->Effective();
    if (q != loggedQuality_) {
      loggedQuality_ = q;
      if (settings->Chosen())
        Log::Info("graphics: {} preset", QualityName(q));
      else
        Log::Info("graphics: {} preset chosen by itself for the renderer {}{}", QualityName(q), rendererName_,
                  softwareRenderer_ ? " (a software renderer)" : "");
    }
    return settings->Preset();
  }

  // The arena under the widgets, in the letterboxed picture's pixels.
  void DrawWorld(World& world, const Letterbox& box) {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    const float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f;
    ScreenRect v = box.Viewport();
    const int x = static_cast<int>(std::lround(v.x * sx)), w = static_cast<int>(std::lround(v.w * sx));
    const int top = static_cast<int>(std::lround(v.y * sy)), h = static_cast<int>(std::lround(v.h * sy));
    worldX_ = x;
    worldY_ = ph - (top + h);  // OpenGL counts rows from the bottom
    std::string error;
    preset_ = CurrentPreset(world);
    if (!world3d_.Render(world, w, h, preset_, error) && !worldErrorLogged_) {
      Log::Error("{}", error);
      worldErrorLogged_ = true;
    }
  }

  void RenderDrawData(ImDrawData* dd, int* outW = nullptr, int* outH = nullptr) {
    int w = static_cast<int>(dd->DisplaySize.x * dd->FramebufferScale.x);
    int h = static_cast<int>(dd->DisplaySize.y * dd->FramebufferScale.y);
    glViewport(0, 0, std::max(w, 0), std::max(h, 0));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);  // the letterbox bars
    glClear(GL_COLOR_BUFFER_BIT);
    world3d_.Composite(worldX_, worldY_);
    ImGui_ImplOpenGL3_RenderDrawData(dd);
    if (outW) *outW = w;
    if (outH) *outH = h;
  }

  // A key press, posted to run in order with the pointer and the typed text: the field
  // being edited when it runs takes it (a click just before it may have changed which);
  // otherwise it is the game's.
  void PostKeyDown(World& world, UiSystem& ui, const SDL_KeyboardEvent& key) {
    const SDL_Keycode k = key.keysym.sym;
    const bool ctrl = key.keysym.mod & KMOD_CTRL;
    const bool shift = key.keysym.mod & KMOD_SHIFT;
    const bool other = key.keysym.mod & (KMOD_ALT | KMOD_GUI);
    const std::optional<UiSystem::FieldKey> edit = other ? std::nullopt : FieldKeyFor(k, ctrl);
    const bool repeat = key.repeat != 0;
    // The input method takes the keys while it composes.
    const bool composing = !composition_.empty();
    world.Post([&world, &ui, k, ctrl, shift, other, edit, repeat, composing] {
      if (ui.Focused()) {
        // While a field is edited, letters are text, not game keys.
        if (edit && !composing) ui.FieldKeyDown(*edit, shift, ctrl);
        return;
      }
      if (edit == UiSystem::FieldKey::Tab) {
        ui.FieldKeyDown(*edit, shift, ctrl);
        return;
      }
      if (repeat) return;
      if (k == SDLK_ESCAPE) {
        ui.PressTopmostClose();
        return;
      }
      if (ctrl || other) return;
      if (k >= SDLK_a && k <= SDLK_z) world.input().PressKeyNow(static_cast<char>('A' + (k - SDLK_a)));
      if (int held = HeldKey(k)) world.input().SetKeyHeld(held, true);
    });
  }

  // The field being edited this frame, or nullptr.
  InputField* EditedField(World& world, UiSystem& ui) {
    // Focused() reads empty once the field is destroyed.
    InputField* f = ui.Focused();
    if (f && (!f->editable || !IsShown(f->node()) || !f->node().Get<Rect>())) {
      // A field hidden or locked while being edited stops being edited.
      world.Post([&ui, f] {
        if (ui.Focused() == f) ui.Focus(nullptr);
      });
      f = nullptr;
    }
    if (f != edited_) composition_.clear();
    edited_ = f;
    return f;
  }

  // Clicks place the caret by the widths the painter draws with.
  void MeasureWithFont(UiSystem& ui, const Letterbox& box) {
    if (!fonts_.body) return;
    const float scale = box.scale;
    ui.SetTextMeasure([this, scale](std::string_view text, float fontSize) {
      const float px = std::max(1.0f, fontSize * scale);
      const ImFont* face = FaceFor(fonts_, std::string(text), px);
      return face->CalcTextSizeA(px, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x / scale;
    });
  }

  // Typed text is heard while an editable field is on screen, so that the first keys after
  // a click into a field are text already. Not otherwise: an input method would swallow the
  // letter keys the game reads (the joystick's, the battle's).
  void ListenForText(bool fieldShown) {
    if (fieldShown == textInput_) return;
    textInput_ = fieldShown;
    composition_.clear();
    if (fieldShown)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

  // The input method's window goes under the caret, and its unfinished text is drawn there,
  // underlined, so the player sees what they compose even when the IME draws no preedit of
  // its own. This SDL backend does not place the candidate window by itself.
  void PlaceComposition(const InputField& field, const PaintContext& ctx) {
    const ScreenRect win = ctx.box.ToWindowRect(field.node().Get<Rect>()->screen);
    const FieldLine line = LineOf(field, win, ctx);
    const float x = line.XAt(field.ShownOffset(field.Caret()));
    const float top = win.y + (win.h - line.px) * 0.5f;
    SDL_Rect r{static_cast<int>(x), static_cast<int>(top), 1, static_cast<int>(line.px)};
    SDL_SetTextInputRect(&r);
    if (composition_.empty() || !line.face) return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const ImVec2 at{x + 1, top};
    const ImVec2 size = line.face->CalcTextSizeA(line.px, FLT_MAX, 0.0f, composition_.c_str());
    list->AddRectFilled(at, {at.x + size.x, at.y + line.px}, IM_COL32(255, 255, 240, 230));
    list->AddText(line.face, line.px, at, IM_COL32(20, 20, 20, 255), composition_.c_str());
    list->AddLine({at.x, at.y + line.px}, {at.x + size.x, at.y + line.px}, IM_COL32(20, 20, 20, 255), 1.5f);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  bool sdlUp_ = false;
  bool sdlBackendUp_ = false;
  bool glBackendUp_ = false;
  bool framesBegun_ = false;
  bool drawn_ = false;
  bool rendered_ = false;
  bool redraw_ = true;
  bool swapPending_ = false;  // the last frame is drawn but not yet shown
  std::uint64_t shownPicture_ = 0;
  bool swapWaits_ = false;
  int refreshRate_ = 0;
  WindowGeometry normal_;
  bool paused_ = false;
  bool fontErrorLogged_ = false;
  WorldRenderer world3d_;
  GraphicsPreset preset_;
  PortraitAtlas portraits_;
  bool portraitsTried_ = false;
  std::string rendererName_;
  bool softwareRenderer_ = false;
  std::optional<GraphicsQuality> loggedQuality_;
  int worldX_ = 0, worldY_ = 0;
  bool worldErrorLogged_ = false;
  std::vector<unsigned char> fontBytes_;
  GameFonts fonts_;
  std::set<ImWchar> extraGlyphs_;   // added to the body face for texts on screen
  std::set<ImWchar> absentGlyphs_;  // not in the font file: drawn as the fallback mark
  std::unique_ptr<AudioBackend> audio_;
  SilentAudio silent_;
  InputField* edited_ = nullptr;  // compared only, never followed: the field may be gone
  bool textInput_ = false;
  std::string composition_;
};

}  // namespace

std::unique_ptr<Presenter> CreateSdlPresenter(const WindowSettings& settings, std::string& error) {
  auto p = std::make_unique<SdlPresenter>();
  if (!p->Open(settings, error)) return nullptr;
  return p;
}
