/*
 * Draws the world into an off-screen target with OpenGL and copies it to the window in a separate
 * step; it also draws model portraits into a texture atlas. Render has the builder fill the
 * instance lists, uploads them to a buffer texture and issues one instanced draw per batch, whose
 * vertex shader fetches tint and bone rows by instance number. Composite then blits the target,
 * and does nothing unless the last Render set shown_. EnsureGl makes the shared GL objects on
 * first use and has to run before EnsureTarget. Portraits reuse the same programs, vertex array
 * and instance buffer.
 */
#include "render/WorldRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>
#include <SDL_opengl_glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/World.h"
#include "platform/ui/Sprites.h"

namespace {

// The inputs and the bones' placement both ways of lighting share: `tint`, `world` and
// `normal` (not yet of unit length) in world space.
const char* kVertexCommon = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aBone;
uniform samplerBuffer uInstances;
uniform int uBase;
uniform int uStride;
uniform mat4 uViewProj;
vec4 tint;
vec3 world;
vec3 normal;
vec3 Place() {
  int base = uBase + gl_InstanceID * uStride;
  tint = texelFetch(uInstances, base);
  int b = base + 1 + int(aBone + 0.5) * 3;
  vec4 r0 = texelFetch(uInstances, b);
  vec4 r1 = texelFetch(uInstances, b + 1);
  vec4 r2 = texelFetch(uInstances, b + 2);
  vec4 p = vec4(aPos, 1.0);
  world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
  normal = vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
  gl_Position = uViewProj * vec4(world, 1.0);
  return aColor.rgb * mix(vec3(1.0), tint.rgb, aColor.a);
}
)";

// The light on a surface of colour `c` at `w` facing `n` (unit length), hazed with distance.
const char* kShade = R"(
uniform vec3 uLight;   // towards the light
uniform vec3 uCamera;
uniform float uGlow;   // 1: effects light themselves
uniform vec3 uHaze;
vec3 Shade(vec3 n, vec3 c, vec3 w) {
  float diffuse = max(dot(n, uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 lit = c * (0.32 + 0.28 * sky + 0.62 * diffuse);
  vec3 toEye = normalize(uCamera - w);
  lit += vec3(0.22) * pow(1.0 - max(dot(n, toEye), 0.0), 3.0);  // a rim keeps silhouettes clear
  lit = mix(lit, c * 1.15, uGlow);
  float haze = clamp((length(uCamera - w) - 35.0) / 90.0, 0.0, 0.6);
  return mix(lit, uHaze, haze);
}
)";

// Lit for every pixel.
const char* kPixelVertex = R"(
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vColor = vec4(Place(), tint.a);
  vNormal = normal;
  vWorld = world;
}
)";
// The normal is normalized again here because interpolating between corners can shorten it.
const char* kPixelFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() { fragColor = vec4(Shade(normalize(vNormal), vColor.rgb, vWorld), vColor.a); }
)";

// Lit at the corners, which the faces' flat normals make the same but for the rim and the
// haze: a software renderer then shades each pixel by a blend alone.
const char* kCornerVertex = R"(
out vec4 vColor;
void main() {
  vec3 c = Place();
  vColor = vec4(Shade(normalize(normal), c, world), tint.a);
}
)";
// Carries its own #version because it is linked without kFragmentHead; it needs no Shade, the
// colour being finished at the corners.
const char* kCornerFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// GLSL wants #version ahead of everything else. kShade goes into both stages and so cannot hold
// it: vertex shaders get it from kVertexCommon, the pixel-lit fragment shader from here.
const char* kFragmentHead = "#version 330 core\n";

// A linked program with its uniform locations, looked up once by Link so that drawing needs no
// lookups by name.
struct Program {
  GLuint id = 0;
  // GL ignores a glUniform call on location -1, so a uniform that one of the programs does not use
  // can still be set by the common drawing code.
  GLint uInstances = -1, uBase = -1, uStride = -1, uViewProj = -1, uLight = -1, uCamera = -1, uGlow = -1, uHaze = -1;
};

// Compiles the parts as one source, joined in the order given, so a part must come after whatever
// it calls. Returns 0 on failure with the log in `error`, cut to what fits in 1024 bytes; the
// failed shader is already deleted then.
GLuint Compile(GLenum type, std::initializer_list<const char*> parts, std::string& error) {
  GLuint s = glCreateShader(type);
  const std::vector<const char*> texts(parts);
  glShaderSource(s, static_cast<GLsizei>(texts.size()), texts.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("world shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Owns the GL objects behind the renderer, apart from the portrait atlas, which belongs to the
// caller. Zero means "not made", so a half-built set can be destroyed too. The context that made
// the objects must be current when this is destroyed.
struct WorldRenderer::Gl {
  Program pixelLit, cornerLit;
  GLuint vao = 0, vbo = 0;
  GLuint instanceBuffer = 0, instanceTexture = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint fbo = 0, colour = 0, depth = 0;
  GLuint resolveFbo = 0, resolveColour = 0;
  int width = 0, height = 0, samples = 0;
  int wantedSamples = -1;  // what the target was asked for (a driver may give less)
  bool failed = false;

  ~Gl() {
    for (const Program* p : {&pixelLit, &cornerLit})
      if (p->id) glDeleteProgram(p->id);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    if (instanceTexture) glDeleteTextures(1, &instanceTexture);
    DropTarget();
  }
  // Clears the names after deleting them, so that a second call deletes nothing twice and
  // EnsureTarget sees fbo == 0 and builds anew.
  void DropTarget() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    GLuint rbs[] = {colour, depth, resolveColour};
    for (GLuint rb : rbs)
      if (rb) glDeleteRenderbuffers(1, &rb);
    fbo = resolveFbo = colour = depth = resolveColour = 0;
    width = height = 0;
  }
};

namespace {

// Compiles both stages, links them and looks up the uniforms. If the vertex stage fails the
// fragment stage is not tried, so `error` keeps the first message.
bool Link(Program& p, std::initializer_list<const char*> vertex,
          std::initializer_list<const char*> fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    error = std::string("world shader link: ") + log;
    // p.id stays set although the link failed; ~Gl deletes it.
    return false;
  }
  p.uInstances = glGetUniformLocation(p.id, "uInstances");
  p.uBase = glGetUniformLocation(p.id, "uBase");
  p.uStride = glGetUniformLocation(p.id, "uStride");
  p.uViewProj = glGetUniformLocation(p.id, "uViewProj");
  p.uLight = glGetUniformLocation(p.id, "uLight");
  p.uCamera = glGetUniformLocation(p.id, "uCamera");
  p.uGlow = glGetUniformLocation(p.id, "uGlow");
  p.uHaze = glGetUniformLocation(p.id, "uHaze");
  return true;
}

}  // namespace

// The builder keeps a reference to library_, so the library has to be there for as long as the
// builder is used.
WorldRenderer::WorldRenderer() : builder_(library_) {}
// Defined here because destroying gl_ needs the full definition of Gl, which this file alone has.
WorldRenderer::~WorldRenderer() = default;

// Frees the GL objects while their context is still current. The next Render or RenderPortraits
// makes them again, and a remembered shader failure is forgotten, so the programs get another try.
// A portrait atlas is untouched; ReleasePortraits frees that.
void WorldRenderer::Release() {
  gl_.reset();
  shown_ = false;
}

bool WorldRenderer::EnsureGl(std::string& error) {
  // One attempt per Gl: after a failure later calls return false at once instead of compiling the
  // shaders again each frame.
  if (gl_) return !gl_->failed;
  gl_ = std::make_unique<Gl>();
  Gl& g = *gl_;
  // The order of the parts matters: Place and Shade must be defined above the main that calls
  // them.
  if (!Link(g.pixelLit, {kVertexCommon, kShade, kPixelVertex}, {kFragmentHead, kShade, kPixelFragment}, error) ||
      !Link(g.cornerLit, {kVertexCommon, kShade, kCornerVertex}, {kCornerFragment}, error)) {
    g.failed = true;
    return false;
  }

  const auto& verts = library_.Vertices();
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  // The whole library goes up once, all models in one buffer, and each draw picks its model by
  // first and count. Vertices added to the library after this would not reach the GPU.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  // The attribute numbers 0 to 3 match the layout locations in kVertexCommon. Each call stores the
  // buffer bound at that moment in the vertex array, which is why g.vbo can be unbound afterwards.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(3);
  // The bone index travels as a float; the shader adds 0.5 before truncating, so 1.9999 still
  // picks bone 2.
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, bone)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // Just names so far; the storage comes with the first upload, in Render or RenderPortraits.
  glGenBuffers(1, &g.instanceBuffer);
  glGenTextures(1, &g.instanceTexture);
  return true;
}

// Makes the off-screen target, or keeps the present one if size and sample request are unchanged.
// Needs gl_ from a successful EnsureGl.
bool WorldRenderer::EnsureTarget(int width, int height, int wantedSamples, std::string& error) {
  Gl& g = *gl_;
  // Compares the request, not the samples in use: if 4 were asked for and the target fell back to
  // 0, comparing with g.samples would rebuild it every frame.
  if (g.fbo && g.width == width && g.height == height && g.wantedSamples == wantedSamples) return true;
  g.DropTarget();
  g.wantedSamples = wantedSamples;
  // Samples smooth the low-poly edges; a driver that cannot gets a plain target.
  for (int samples : {wantedSamples, 0}) {
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenRenderbuffers(1, &g.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, g.colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.colour);
    glGenRenderbuffers(1, &g.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 0) {
      // The window's framebuffer takes no multisampled blit into an offset rectangle on
      // every driver: resolve into a plain target first.
      glGenFramebuffers(1, &g.resolveFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, g.resolveFbo);
      glGenRenderbuffers(1, &g.resolveColour);
      glBindRenderbuffer(GL_RENDERBUFFER, g.resolveColour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.resolveColour);
      complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (complete) {
      g.width = width;
      g.height = height;
      g.samples = samples;
      return true;
    }
    // Drops the incomplete attempt, so the next round starts from empty names and leaks nothing.
    g.DropTarget();
  }
  error = "the world's off-screen target cannot be made";
  return false;
}

// Draws one frame off-screen. True means no error, not that there is a picture: without an area or
// a camera it returns true with shown_ false, and Composite then leaves the window alone.
bool WorldRenderer::Render(const World& world, int pictureWidth, int pictureHeight, const GraphicsPreset& preset,
                           std::string& error) {
  shown_ = false;
  drawCalls_ = 0;
  if (pictureWidth <= 0 || pictureHeight <= 0) return true;
  WorldDetail detail;
  detail.shadows = preset.shadows;
  detail.handModels = preset.handModels;
  builder_.Build(world, static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight), frame_, detail);
  if (!frame_.hasCamera) return true;
  // Errors left over from earlier GL calls are drained here, so the check at the end does not
  // blame this pass for them.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The scale is held to 0.25..1 and each side to at least one pixel. A 1280 x 720 picture at 0.5
  // is drawn at 640 x 360; at 0.1 it is drawn at 320 x 180.
  const float scale = std::clamp(preset.renderScale, 0.25f, 1.0f);
  const int width = std::max(1, static_cast<int>(std::lround(static_cast<float>(pictureWidth) * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(static_cast<float>(pictureHeight) * scale)));
  if (!EnsureGl(error) || !EnsureTarget(width, height, std::max(preset.samples, 0), error)) return false;
  pictureWidth_ = pictureWidth;
  pictureHeight_ = pictureHeight;
  Gl& g = *gl_;

  glBindBuffer(GL_TEXTURE_BUFFER, g.instanceBuffer);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(frame_.texels.size() * sizeof(glm::vec4));
  if (bytes > g.instanceCapacity) {
    // Grows to twice the need, so a slowly filling world does not reallocate each frame: 50,000
    // bytes reserve 100,000, while 10,000 reserve the minimum of 65,536.
    g.instanceCapacity = std::max<GLsizeiptr>(bytes * 2, 64 * 1024);
    glBufferData(GL_TEXTURE_BUFFER, g.instanceCapacity, nullptr, GL_STREAM_DRAW);
  } else {
    // New storage of the same size lets the driver keep the old one for draws still under way,
    // instead of making the upload wait for them.
    glBufferData(GL_TEXTURE_BUFFER, g.instanceCapacity, nullptr, GL_STREAM_DRAW);  // orphan the last frame's
  }
  if (bytes > 0) glBufferSubData(GL_TEXTURE_BUFFER, 0, bytes, frame_.texels.data());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_BUFFER, g.instanceTexture);
  // One RGBA32F texel is one glm::vec4, so an index into frame_.texels is also the index the
  // shader fetches.
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, g.instanceBuffer);

  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, width, height);
  const glm::vec3 haze{0.58f, 0.66f, 0.72f};
  // The background has the haze colour, so distant models fade towards what lies behind them.
  glClearColor(haze.r, haze.g, haze.b, 1.0f);
  glClearDepth(1.0);
  // glClear obeys the depth mask: with writes off, the old depths would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Every solid model is closed and wound anticlockwise about its outward normals; the
  // view is left-handed, so a face towards the eye turns clockwise on screen. Skipping the
  // far faces hides nothing and halves what the rasterizer sets up.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);

  const Program& p = preset.pixelLighting ? g.pixelLit : g.cornerLit;
  glUseProgram(p.id);
  glUniform1i(p.uInstances, 0);
  glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, glm::value_ptr(frame_.viewProjection));
  const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 1.0f, -0.35f));
  glUniform3fv(p.uLight, 1, glm::value_ptr(light));
  glUniform3fv(p.uCamera, 1, glm::value_ptr(frame_.cameraPosition));
  glUniform3fv(p.uHaze, 1, glm::value_ptr(haze));
  glBindVertexArray(g.vao);
  // Blending is switched on at the first blended batch and stays on for the rest, which relies on
  // the solid batches coming first in the list.
  bool blending = false;
  for (const WorldBatch& b : frame_.batches) {
    if (b.blended && !blending) {
      blending = true;
      glDisable(GL_CULL_FACE);  // a faded body shows its far side through
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blended surfaces are still tested against the solid ones but leave no depth, so they do
      // not cut each other out.
      glDepthMask(GL_FALSE);
    }
    const Model& m = library_.Get(b.model);
    // Effects and shadows take their plain colour instead of the light; the haze still applies to
    // them.
    glUniform1f(p.uGlow, m.rig == Rig::Effect || b.model == library_.Shadow() ? 1.0f : 0.0f);
    // gl_InstanceID starts at 0 in each draw, so uBase has to say where the batch begins. With
    // firstTexel 70 and stride 7 (two bones), instance 3 has its tint at texel 91 and the rows of
    // bone 1 at 95 to 97.
    glUniform1i(p.uBase, b.firstTexel);
    glUniform1i(p.uStride, b.stride);
    glDrawArraysInstanced(GL_TRIANGLES, m.first, m.count, b.instances);
    ++drawCalls_;
  }
  glBindVertexArray(0);
  glUseProgram(0);
  // Puts these switches back to GL's defaults, so the drawing that follows does not inherit
  // culling, depth testing or blending from the world.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);

  if (g.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
    // A multisampled source can't be stretched while it is resolved, so both rectangles are equal
    // here and any scaling is left to Composite.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Handed on now, a renderer that draws on the processor rasterizes the world on its own
  // threads while this one paints the widgets.
  glFlush();
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "the world pass failed (OpenGL error " + std::to_string(e) + ")";
    return false;
  }
  // Set last, so a pass that failed on the way is never composited.
  shown_ = true;
  return true;
}

namespace {

constexpr int kPortraitCell = 128;    // pixels a side
constexpr int kPortraitColumns = 8;   // cells a row of the atlas

// A model's extent at rest, in model space.
void Bounds(const MeshLibrary& lib, const Model& m, glm::vec3& lo, glm::vec3& hi) {
  // The box starts inside out, so the first vertex sets both corners.
  lo = glm::vec3(1e9f);
  hi = glm::vec3(-1e9f);
  glm::mat4 bones[kMaxBones];
  // The same pose RenderPortraits draws, so the frame fits what is seen.
  PoseBones(m, MotionKind::Idle, 0.0f, bones);
  for (int i = m.first; i < m.first + m.count; ++i) {
    const MeshVertex& v = lib.Vertices()[static_cast<std::size_t>(i)];
    const glm::vec3 p = glm::vec3(bones[static_cast<int>(v.bone)] * glm::vec4(v.position, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

}  // namespace

// Empties the cells along with the texture, so no sprite name is left pointing into a deleted one.
void WorldRenderer::ReleasePortraits(PortraitAtlas& atlas) {
  if (atlas.texture) {
    GLuint t = atlas.texture;
    glDeleteTextures(1, &t);
  }
  atlas.texture = 0;
  atlas.cells.clear();
}

// Groups the sprites by model and tint, draws each group into its own cell and records the cell
// under every sprite name of the group. The old atlas goes first, so it is empty after a failure;
// with no sprite that has a known model it stays empty and the call succeeds.
bool WorldRenderer::RenderPortraits(const Sprites& sprites, PortraitAtlas& atlas, std::string& error) {
  ReleasePortraits(atlas);
  // One cell per model and tint; sprites that differ only in their frame share it.
  struct Job {
    int model;
    Color tint;
    std::vector<std::string> sprites;
  };
  std::vector<Job> jobs;
  sprites.ForEach([&](const std::string& name, const SpriteDesc& d) {
    if (d.model.empty()) return;
    const int id = library_.Find(d.model);
    if (id == library_.Marker()) return;  // no such model: the glyph stays
    // Alpha is left out of the comparison because portraits are drawn with a tint alpha of 1.
    for (Job& j : jobs)
      if (j.model == id && j.tint.r == d.modelTint.r && j.tint.g == d.modelTint.g && j.tint.b == d.modelTint.b) {
        j.sprites.push_back(name);
        return;
      }
    jobs.push_back({id, d.modelTint, {name}});
  });
  if (jobs.empty()) return true;
  if (!EnsureGl(error)) return false;
  Gl& g = *gl_;
  // Rounds up to whole rows: 8 jobs take one row, 9 take two, giving an atlas of 1024 x 256.
  const int rows = (static_cast<int>(jobs.size()) + kPortraitColumns - 1) / kPortraitColumns;
  const int width = kPortraitColumns * kPortraitCell, height = rows * kPortraitCell;

  GLuint texture = 0, fbo = 0, depth = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and without them the texture would be incomplete
  // and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, width, height);
    // Clears to transparent, so whatever lies behind a portrait shows around the model.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Without culling both sides of a face are drawn and the depth test alone decides, so the
    // winding does not matter here.
    glDisable(GL_CULL_FACE);
    // Switched on after the clear, which it would otherwise cut to a rectangle.
    glEnable(GL_SCISSOR_TEST);
    const Program& p = g.pixelLit;
    glUseProgram(p.id);
    glUniform1i(p.uInstances, 0);
    const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.8f, 0.6f));
    glUniform3fv(p.uLight, 1, glm::value_ptr(light));
    const glm::vec3 haze{0.0f};
    glUniform3fv(p.uHaze, 1, glm::value_ptr(haze));
    glUniform1f(p.uGlow, 0.0f);
    glBindVertexArray(g.vao);
    std::vector<glm::vec4> texels;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const Job& job = jobs[i];
      const Model& m = library_.Get(job.model);
      const int col = static_cast<int>(i) % kPortraitColumns, row = static_cast<int>(i) / kPortraitColumns;
      const int x = col * kPortraitCell, y = row * kPortraitCell;
      glViewport(x, y, kPortraitCell, kPortraitCell);
      glScissor(x, y, kPortraitCell, kPortraitCell);
      // Seen a little from above and to the right, framed on the whole model.
      glm::vec3 lo, hi;
      Bounds(library_, m, lo, hi);
      // A person's portrait is the head and shoulders.
      if (m.rig == Rig::Humanoid) lo.y = std::max(lo.y, lo.y + (hi.y - lo.y) * 0.5f);
      const glm::vec3 centre = (lo + hi) * 0.5f;
      // Half the box's diagonal, the radius of a sphere around it. The lower limit keeps eye
      // distance and near plane above zero for a model without extent.
      const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.05f);
      const glm::vec3 toEye = glm::normalize(glm::vec3(0.45f, 0.3f, 1.0f));
      const float fov = glm::radians(30.0f);
      // At radius / sin(fov / 2) the sphere just touches the edges of the view; 1.08 adds a
      // margin. Radius 1 puts the eye about 4.17 away, well short of the 35 where the haze begins.
      const glm::vec3 eye = centre + toEye * (radius * 1.08f / std::sin(fov * 0.5f));
      const glm::mat4 view = glm::lookAtLH(eye, centre, glm::vec3(0, 1, 0));
      // The planes scale with the model: for radius 1 they lie at 0.1 and about 8.17. The far one
      // leaves room for parts outside the framed box, such as a person's legs.
      const glm::mat4 proj = glm::perspectiveLH_NO(fov, 1.0f, radius * 0.1f, glm::length(eye - centre) + radius * 4.0f);
      const glm::mat4 vp = proj * view;
      glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, glm::value_ptr(vp));
      glUniform3fv(p.uCamera, 1, glm::value_ptr(eye));
      // One instance: the tint, then the rows of each bone's placement at rest.
      texels.clear();
      texels.emplace_back(job.tint.r, job.tint.g, job.tint.b, 1.0f);
      glm::mat4 bones[kMaxBones];
      PoseBones(m, MotionKind::Idle, 0.0f, bones);
      for (int b = 0; b < m.bones; ++b) {
        const glm::mat4& w = bones[b];
        // glm indexes by column first, so w[0..3][0] gathers the first row. A bone moved by 5
        // along x gives (1, 0, 0, 5), and the shader's dot product with (p, 1) adds the 5.
        texels.emplace_back(w[0][0], w[1][0], w[2][0], w[3][0]);
        texels.emplace_back(w[0][1], w[1][1], w[2][1], w[3][1]);
        texels.emplace_back(w[0][2], w[1][2], w[2][2], w[3][2]);
      }
      glBindBuffer(GL_TEXTURE_BUFFER, g.instanceBuffer);
      const GLsizeiptr bytes = static_cast<GLsizeiptr>(texels.size() * sizeof(glm::vec4));
      if (bytes > g.instanceCapacity) {
        g.instanceCapacity = std::max<GLsizeiptr>(bytes * 2, 64 * 1024);
        glBufferData(GL_TEXTURE_BUFFER, g.instanceCapacity, nullptr, GL_STREAM_DRAW);
      }
      // Each job overwrites the buffer from the start; GL keeps commands in order, so the draw
      // before still reads its own data.
      glBufferSubData(GL_TEXTURE_BUFFER, 0, bytes, texels.data());
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_BUFFER, g.instanceTexture);
      glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, g.instanceBuffer);
      glUniform1i(p.uBase, 0);
      // With a single instance gl_InstanceID is 0, so the stride has no effect on the fetch.
      glUniform1i(p.uStride, static_cast<GLint>(texels.size()));
      glDrawArraysInstanced(GL_TRIANGLES, m.first, m.count, 1);
      // Texture rows count from the bottom; the painter's corners from the top.
      const float u0 = static_cast<float>(x) / width, u1 = static_cast<float>(x + kPortraitCell) / width;
      const float vBottom = static_cast<float>(y) / height, vTop = static_cast<float>(y + kPortraitCell) / height;
      // Stored as left, top, right, bottom. With 10 jobs the last has column 1 and row 1 in a 1024
      // x 256 atlas: u from 0.125 to 0.25, v from 1.0 at the top to 0.5 at the bottom.
      for (const std::string& name : job.sprites) atlas.cells[name] = {u0, vTop, u1, vBottom};
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &depth);
  // Deleting the framebuffer leaves its attached texture alive; that is the atlas.
  glDeleteFramebuffers(1, &fbo);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The cells were filled while drawing, so a failure has to clear them together with the texture.
  if (!complete || glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    atlas.cells.clear();
    error = "the portraits could not be drawn";
    return false;
  }
  atlas.texture = texture;
  return true;
}

// Copies the last drawn world into the window's framebuffer. x and y are the lower left corner of
// the picture in window pixels, as GL counts rows from the bottom.
void WorldRenderer::Composite(int x, int y) const {
  if (!shown_ || !gl_) return;
  const Gl& g = *gl_;
  // With samples the picture is in the resolve target, where Render put it; without, it was drawn
  // straight into fbo.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.samples > 0 ? g.resolveFbo : g.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A target drawn at a lower render scale is stretched smoothly to the picture.
  const bool same = g.width == pictureWidth_ && g.height == pictureHeight_;
  glBlitFramebuffer(0, 0, g.width, g.height, x, y, x + pictureWidth_, y + pictureHeight_, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
