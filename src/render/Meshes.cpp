/*
 * Builds a set of named models out of boxes, prisms, cones, balls and fins while a MeshLibrary is
 * constructed. The constructor takes one ModelMaker through the builder functions: Begin opens a
 * model, the primitives end in Tri, which appends vertices to the library's shared array, and End
 * records the model's vertex count and name. Bone and Place are settings that stay in force for
 * the primitives after them, so the order of calls matters. Afterwards Id and Find turn names into
 * model indices, Find giving the marker for a name it does not know.
 */
#include "render/Meshes.h"

#include <cmath>
#include <functional>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace {

using glm::quat;
using glm::vec3;
using glm::vec4;

// The axis may have any length but zero, since it is normalised here. Turns follow the right-hand
// rule: {1, 0, 0} with 90 takes +y to +z, and {0, 0, 1} with a negative angle leans +y towards +x.
quat AxisAngle(vec3 axis, float degrees) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

// The shortest turn that takes direction a to direction b (both unit length).
quat FromTo(vec3 a, vec3 b) {
  float d = glm::dot(a, b);
  // Nearly opposite directions make the cross product vanish and leave no axis, so a half turn is
  // used. The x axis suits the (0, 1, 0) that the callers here pass as a; z steps in when a itself
  // lies close to x.
  if (d < -0.9999f) return glm::angleAxis(glm::pi<float>(), std::abs(a.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 0, 1));
  // The quaternion (1 + cos, cross product) lies along the half angle, so normalising it gives the
  // turn without any trigonometry. From +y to +z, d is 0 and c is (1, 0, 0); (1, 1, 0, 0) at unit
  // length is 90 degrees about x.
  vec3 c = glm::cross(a, b);
  return glm::normalize(quat(1.0f + d, c.x, c.y, c.z));
}

// Colours. Tinted colours are light so the side's tint reads clearly on them.
const vec4 kCloth{0.92f, 0.92f, 0.92f, 1.0f};
const vec4 kClothDark{0.62f, 0.62f, 0.62f, 1.0f};
// The fourth component is the tint weight. The constants from here on have 0 and keep their colour
// as written, while the two cloth colours above have 1 and take the side's tint.
const vec4 kSkin{0.93f, 0.76f, 0.6f, 0.0f};
const vec4 kLeather{0.42f, 0.28f, 0.16f, 0.0f};
const vec4 kDark{0.16f, 0.14f, 0.13f, 0.0f};
const vec4 kSteel{0.78f, 0.8f, 0.84f, 0.0f};
const vec4 kGold{0.95f, 0.74f, 0.22f, 0.0f};
const vec4 kWood{0.55f, 0.36f, 0.18f, 0.0f};
const vec4 kRed{0.85f, 0.12f, 0.1f, 0.0f};
const vec4 kBone{0.93f, 0.91f, 0.84f, 0.0f};
const vec4 kWhite{1.0f, 1.0f, 1.0f, 0.0f};
const vec4 kBlack{0.03f, 0.03f, 0.03f, 0.0f};

// Keeps the colour and replaces only the tint weight; no two colours are blended. Mix(kRed, 0.3f)
// is the same red with a weight of 0.3.
vec4 Mix(vec4 c, float tintWeight) { return {c.r, c.g, c.b, tintWeight}; }

}  // namespace

// Appends primitives to the library's one vertex array.
class ModelMaker {
 public:
  // Writes straight into the library's vertices_, models_ and exact_, so the library must outlive
  // the maker.
  explicit ModelMaker(MeshLibrary& lib) : lib_(lib) {}

  // Starts a model; the primitives that follow belong to it until the next Begin/End.
  Model& Begin(std::string name, Rig rig, int bones) {
    // Closes a model that is still open, so a builder may go from one Begin straight to the next.
    // HandModels and Effects rely on this and call End only after their last model.
    End();
    Model m;
    m.name = std::move(name);
    m.rig = rig;
    m.bones = bones;
    // The model is the unbroken run of vertices from here to its End, so the primitives of two
    // models cannot be interleaved.
    m.first = static_cast<int>(lib_.vertices_.size());
    lib_.models_.push_back(std::move(m));
    open_ = true;
    // Settings of the previous model must not leak into this one. Because of this reset the hand
    // models can call Place without an Unplace.
    bone_ = 0;
    placement_ = {};
    // Refers to the newest element of models_. Callers finish with it before the next Begin
    // appends another.
    return lib_.models_.back();
  }
  void End() {
    // Makes a repeated End harmless, which Begin needs after a builder that has already closed its
    // model.
    if (!open_) return;
    Model& m = lib_.models_.back();
    m.count = static_cast<int>(lib_.vertices_.size()) - m.first;
    // Only now can the name be looked up, so an Id call has to come after End. If a name were used
    // twice, it would lead to the later model.
    lib_.exact_[m.name] = static_cast<int>(lib_.models_.size()) - 1;
    open_ = false;
  }

  // Stays in force until changed and is written into the vertices that follow. The number is also
  // the index into the model's pivots, as the leg loops of Turtle and FatDragon use it.
  void Bone(int b) { bone_ = b; }
  // Every primitive after this is turned by q about `origin` (for whole weapons and wings).
  void Place(vec3 origin, quat q) { placement_ = {origin, q}; }
  void Unplace() { placement_ = {}; }

  // `half` holds half extents: {0.1, 0.38, 0.11} is a box 0.2 wide, 0.76 high and 0.22 deep. q
  // turns the box about its own centre, and a turn set by Place comes on top of that.
  void Box(vec3 centre, vec3 half, vec4 color, quat q = quat(1, 0, 0, 0)) {
    vec3 c[8];
    for (int i = 0; i < 8; ++i) {
      vec3 s{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
      c[i] = centre + q * (s * half);
    }
    Faces(c, centre, color);
  }
  // A box by its lowest and highest corners: boxes that meet share their corners exactly,
  // so no crack opens between them where the faces turned away are skipped.
  void Block(vec3 lo, vec3 hi, vec4 color) {
    vec3 c[8];
    for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    Faces(c, (lo + hi) * 0.5f, color);
  }

  // A prism along y: `sides` corners, radius at the bottom, radius*topScale at the top.
  void Prism(vec3 centre, float radius, float halfHeight, int sides, vec4 color, float topScale = 1.0f,
             quat q = quat(1, 0, 0, 0), vec3 squash = vec3(1.0f)) {
    std::vector<vec3> bottom, top;
    for (int i = 0; i < sides; ++i) {
      // The half step puts the corners of a four-sided prism at 45, 135, 225 and 315 degrees, so
      // its flat sides face the axes. Builders that want corners on the axes add a turn of 45
      // degrees about y.
      float a = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
      // The squash comes before q, so it acts along the prism's own x and z; its y is not read.
      vec3 d{std::cos(a) * squash.x, 0, std::sin(a) * squash.z};
      bottom.push_back(centre + q * (d * radius + vec3(0, -halfHeight, 0)));
      top.push_back(centre + q * (d * radius * topScale + vec3(0, halfHeight, 0)));
    }
    vec3 bc = centre + q * vec3(0, -halfHeight, 0), tc = centre + q * vec3(0, halfHeight, 0);
    for (int i = 0; i < sides; ++i) {
      int j = (i + 1) % sides;
      // A side takes one triangle of the bottom, two of the wall and one of the top, so a
      // six-sided prism has 24. With topScale 0 the upper corners all fall on tc, and one wall
      // triangle replaces the quad and the top.
      Tri(bottom[i], bottom[j], bc, centre, color);
      if (topScale > 0.0f) {
        Quad(bottom[i], bottom[j], top[j], top[i], centre, color);
        Tri(top[i], top[j], tc, centre, color);
      } else {
        Tri(bottom[i], bottom[j], tc, centre, color);
      }
    }
  }
  // `base` is the middle of the base and stays put while q swings the tip about it, because the
  // prism's centre is moved along the turned axis. With the base at z = 0.4, height 0.14 and 90
  // degrees about x, the tip lands at z = 0.54.
  void Cone(vec3 base, float radius, float height, int sides, vec4 color, quat q = quat(1, 0, 0, 0)) {
    Prism(base + q * vec3(0, height * 0.5f, 0), radius, height * 0.5f, sides, color, 0.0f, q);
  }

  // A low-poly ball (rings x segments), squashed by `radii`.
  void Ball(vec3 centre, vec3 radii, vec4 color, int rings = 4, int segments = 8, float lowerCut = -1.0f) {
    // Gives the point in row r, counted from the top pole down, and column s, counted round the y
    // axis. Column `segments` comes back to column 0, which closes the ball.
    auto at = [&](int r, int s) {
      float v = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
      float u = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      float y = std::cos(v);
      // The cut is measured on the unit ball, before `radii`. With 0 the rows below the equator
      // are flattened to the height of the centre, which gives the turtle and the slime their
      // domes; the default -1 cuts nothing.
      y = std::max(y, lowerCut);
      float ring = std::sin(v);
      return centre + vec3(std::cos(u) * ring, y, std::sin(u) * ring) * radii;
    };
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < segments; ++s) {
        // A pole row shrinks to one point, so two corners of its quad coincide and one triangle is
        // enough. The default ball of 4 rings and 8 segments has 8 * (1 + 2 + 2 + 1) = 48
        // triangles.
        vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
        if (r == 0)
          Tri(a, c, d, centre, color);
        else if (r == rings - 1)
          Tri(a, b, d, centre, color);
        else
          Quad(a, b, c, d, centre, color);
      }
  }

  // A flat triangle with a little thickness (wings, blades, ears).
  void Fin(vec3 a, vec3 b, vec3 c, float thickness, vec4 color) {
    // The corners are moved half the thickness to both sides of their plane, which gives two faces
    // joined by three edge strips. The three points must not lie on one line, or there is no
    // normal to move them along.
    vec3 n = glm::normalize(glm::cross(b - a, c - a)) * (thickness * 0.5f);
    vec3 centre = (a + b + c) / 3.0f;
    Tri(a + n, b + n, c + n, centre, color);
    Tri(a - n, b - n, c - n, centre, color);
    Quad(a + n, b + n, b - n, a - n, centre, color);
    Quad(b + n, c + n, c - n, b - n, centre, color);
    Quad(c + n, a + n, a - n, c - n, centre, color);
  }

 private:
  struct Placement {
    vec3 origin{0.0f};
    quat q{1, 0, 0, 0};
  };

  // Turns p about the placement's origin, which itself stays where it is. The default placement is
  // the identity, so without Place the points pass through unchanged.
  vec3 Placed(vec3 p) const { return placement_.origin + placement_.q * (p - placement_.origin); }

  // The six faces of a box with corners numbered by their x, y and z bits.
  void Faces(const vec3 (&c)[8], vec3 centre, vec4 color) {
    // The corners run anticlockwise as seen from outside. Tri would turn most boxes the right way
    // round anyhow, but a ground tile has no height: its centre lies in the plane of its top, the
    // outward test gives 0, and this order alone makes the top face up.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& f : faces) Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]], centre, color);
  }

  // The corners must follow the outline, because the split runs from a to c; given crosswise, the
  // two triangles would overlap.
  void Quad(vec3 a, vec3 b, vec3 c, vec3 d, vec3 centre, vec4 color) {
    Tri(a, b, c, centre, color);
    Tri(a, c, d, centre, color);
  }
  // Flat-shaded; the normal points away from the primitive's centre (all are convex), and
  // the corners turn anticlockwise about it, so the world pass can skip the faces turned
  // away from the eye.
  void Tri(vec3 a, vec3 b, vec3 c, vec3 centre, vec4 color) {
    // The centre is turned together with the corners, so the outward test below still holds under
    // a placement.
    a = Placed(a), b = Placed(b), c = Placed(c), centre = Placed(centre);
    vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Drops triangles without area, for which no normal can be computed. The flat ground tiles
    // lose their four sides here.
    if (len < 1e-9f) return;
    n /= len;
    // For a centre at the origin, (0, 0, 1), (0, 1, 1), (1, 0, 1) first give the normal (0, 0,
    // -1), which points inwards. It becomes (0, 0, 1), and swapping b and c makes the winding
    // agree with it.
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) {
      n = -n;
      std::swap(b, c);
    }
    auto& v = lib_.vertices_;
    const float bone = static_cast<float>(bone_);
    v.push_back({a, n, color, bone});
    v.push_back({b, n, color, bone});
    v.push_back({c, n, color, bone});
  }

  MeshLibrary& lib_;
  bool open_ = false;
  int bone_ = 0;
  Placement placement_;
};

namespace {

// --- people and upright monsters --------------------------------------------------------

enum class HeadKind { Helmet, Hood, Skull, Wolf, Horned, Brute };

// What Humanoid and Head read to tell one upright figure from another. The defaults give a plain
// helmeted figure, so the constructor sets little more than the differences.
struct Look {
  vec4 armour = kCloth;  // tinted
  vec4 skin = kSkin;
  vec4 legs = kClothDark;
  float bulk = 1.0f;     // shoulder width
  HeadKind head = HeadKind::Helmet;
  bool plume = false;
  bool cape = false;
  bool wings = false;
  bool quiver = false;
  bool robe = false;
  // Replaces the chest, belt and breastplate with a spine and ribs, and draws legs and arms in
  // bone colour, so `legs` is then not read.
  bool ribs = false;
};

constexpr float kShoulderY = 1.42f;
// The arm box in Humanoid is written in plain numbers to fit these two heights: it runs from y =
// 0.87 to 1.41, and the hand from 0.75 to 0.89, so the two overlap. Change them together.
constexpr float kHandY = 0.8f;

void Head(ModelMaker& mk, const Look& look) {
  // The whole head hangs on bone 2, and its parts are offsets from h, the middle of the head box.
  // The front is +z, here as in the rest of the figure.
  mk.Bone(2);
  const vec3 h{0, 1.7f, 0.01f};
  switch (look.head) {
    case HeadKind::Helmet:
      mk.Box(h, {0.15f, 0.16f, 0.15f}, look.skin);
      mk.Box(h + vec3(0, 0.1f, -0.01f), {0.18f, 0.1f, 0.18f}, Mix(kSteel, 0.0f));
      mk.Box(h + vec3(0, 0.05f, 0.17f), {0.18f, 0.025f, 0.02f}, kGold);  // brow band
      if (look.plume) mk.Cone(h + vec3(0, 0.2f, -0.02f), 0.07f, 0.5f, 5, kRed, AxisAngle({1, 0, 0}, -12));
      break;
    case HeadKind::Hood:
      mk.Box(h, {0.14f, 0.15f, 0.14f}, look.skin);
      // Four sides turned by 45 degrees bring a corner of the hood to the front, and the top scale
      // of 0.25 draws it in to a blunt point.
      mk.Prism(h + vec3(0, 0.02f, -0.03f), 0.23f, 0.2f, 4, Mix(kClothDark, 1.0f), 0.25f, AxisAngle({0, 1, 0}, 45));
      break;
    case HeadKind::Skull:
      mk.Box(h, {0.15f, 0.16f, 0.15f}, kBone);
      // The sockets reach 0.16 in front of h and the skull only 0.15. Parts laid on a surface
      // stand a little proud of it, or they would be hidden or fight it for the same pixels.
      mk.Box(h + vec3(0.065f, 0.02f, 0.14f), {0.04f, 0.035f, 0.02f}, kBlack);
      mk.Box(h + vec3(-0.065f, 0.02f, 0.14f), {0.04f, 0.035f, 0.02f}, kBlack);
      mk.Box(h + vec3(0, -0.13f, 0.03f), {0.11f, 0.04f, 0.11f}, kBone);
      break;
    case HeadKind::Wolf:
      mk.Box(h, {0.17f, 0.16f, 0.17f}, look.skin);
      mk.Box(h + vec3(0, -0.05f, 0.22f), {0.09f, 0.07f, 0.12f}, look.skin);  // snout
      mk.Box(h + vec3(0, -0.02f, 0.34f), {0.04f, 0.03f, 0.02f}, kBlack);
      mk.Cone(h + vec3(0.1f, 0.14f, -0.02f), 0.06f, 0.2f, 4, look.skin);
      mk.Cone(h + vec3(-0.1f, 0.14f, -0.02f), 0.06f, 0.2f, 4, look.skin);
      break;
    case HeadKind::Horned:
      mk.Box(h, {0.15f, 0.16f, 0.15f}, look.skin);
      // The negative turn leans this horn outwards on the +x side; its mirror image takes the
      // opposite sign.
      mk.Cone(h + vec3(0.12f, 0.12f, 0), 0.05f, 0.28f, 5, kBone, AxisAngle({0, 0, 1}, -30));
      mk.Cone(h + vec3(-0.12f, 0.12f, 0), 0.05f, 0.28f, 5, kBone, AxisAngle({0, 0, 1}, 30));
      mk.Box(h + vec3(0.06f, 0.03f, 0.15f), {0.035f, 0.02f, 0.01f}, Mix({1.0f, 0.85f, 0.1f, 0}, 0));
      mk.Box(h + vec3(-0.06f, 0.03f, 0.15f), {0.035f, 0.02f, 0.01f}, Mix({1.0f, 0.85f, 0.1f, 0}, 0));
      break;
    case HeadKind::Brute:
      mk.Box(h + vec3(0, -0.08f, 0.08f), {0.19f, 0.17f, 0.18f}, look.skin);
      mk.Box(h + vec3(0, -0.19f, 0.2f), {0.15f, 0.06f, 0.08f}, look.skin);  // jaw
      mk.Cone(h + vec3(0.1f, -0.15f, 0.27f), 0.03f, 0.12f, 4, kBone);     // tusks
      mk.Cone(h + vec3(-0.1f, -0.15f, 0.27f), 0.03f, 0.12f, 4, kBone);
      mk.Cone(h + vec3(0.16f, 0.05f, 0.05f), 0.05f, 0.22f, 4, kBone, AxisAngle({0, 0, 1}, -55));
      mk.Cone(h + vec3(-0.16f, 0.05f, 0.05f), 0.05f, 0.22f, 4, kBone, AxisAngle({0, 0, 1}, 55));
      break;
  }
}

// Builds the figure bone by bone and leaves the model open, so that the caller can add a weapon
// before End. Widths follow look.bulk, while heights are the same for all figures: bulk 1 gives sx
// = 0.3, shoulders at 0.4 and hands at 0.42 from the middle, and bulk 1.35 gives 0.405, 0.505 and
// 0.525.
void Humanoid(MeshLibrary& lib, ModelMaker& mk, const std::string& name, const Look& look) {
  Model& m = mk.Begin(name, Rig::Humanoid, 8);
  const float sx = 0.3f * look.bulk;
  const float shoulderX = sx + 0.1f;
  // One pivot for each of the 8 bones, in bone order: root, torso, head, right arm, left arm,
  // right leg, left leg, and the cape or wings. The Bone calls below depend on this order.
  m.pivots = {vec3(0), {0, 0.9f, 0}, {0, 1.52f, 0}, {shoulderX, kShoulderY, 0}, {-shoulderX, kShoulderY, 0},
              {0.15f, 0.88f, 0},   {-0.15f, 0.88f, 0}, {0, 1.45f, -0.2f}};
  m.rightHand = {shoulderX + 0.02f, kHandY, 0.03f};
  m.leftHand = {-shoulderX - 0.02f, kHandY, 0.03f};
  // A wide figure gets a wider shadow, about 0.61 at bulk 1.35, but a narrow one keeps the full
  // 0.45.
  m.shadowRadius = 0.45f * std::max(1.0f, look.bulk);
  // legs
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? 0.15f : -0.15f;
    mk.Bone(side == 0 ? 5 : 6);
    mk.Box({x, 0.5f, 0}, {0.1f, 0.38f, 0.11f}, look.ribs ? kBone : look.legs);
    mk.Box({x, 0.07f, 0.04f}, {0.11f, 0.07f, 0.15f}, kLeather);
  }
  // torso
  mk.Bone(1);
  if (look.ribs) {
    mk.Box({0, 1.02f, 0}, {0.05f, 0.22f, 0.05f}, kBone);  // spine
    for (int i = 0; i < 3; ++i)
      mk.Box({0, 1.05f + 0.11f * static_cast<float>(i), 0.02f}, {sx * 0.85f, 0.025f, 0.13f}, kBone);
    mk.Box({0, 1.36f, 0}, {sx, 0.05f, 0.14f}, Mix(kClothDark, 1.0f));  // a tinted collar shows the side
    mk.Box({0, 0.9f, 0}, {0.2f, 0.06f, 0.12f}, Mix(kClothDark, 1.0f));
  } else {
    mk.Box({0, 1.15f, 0}, {sx, 0.3f, 0.17f}, look.armour);
    mk.Box({0, 0.9f, 0.0f}, {sx + 0.01f, 0.05f, 0.18f}, kLeather);  // belt
    mk.Box({0, 0.9f, 0.185f}, {0.05f, 0.04f, 0.01f}, kGold);
    // Its front is at z = 0.185 and that of the armour at 0.17, so the plate shows.
    mk.Box({0, 1.2f, 0.175f}, {sx * 0.6f, 0.16f, 0.01f}, Mix(kClothDark, 1.0f));  // breastplate
  }
  // Still bone 1: the shoulder pads belong to the torso and not to the arms.
  mk.Box({shoulderX - 0.02f, kShoulderY + 0.02f, 0}, {0.13f, 0.07f, 0.14f}, Mix(kClothDark, 1.0f));
  mk.Box({-shoulderX + 0.02f, kShoulderY + 0.02f, 0}, {0.13f, 0.07f, 0.14f}, Mix(kClothDark, 1.0f));
  // The robe reaches from y = 0.2 to 0.9 and narrows from radius 0.36 to 0.27. It is one piece on
  // the torso bone, while the legs inside it have bones of their own.
  if (look.robe) mk.Prism({0, 0.55f, 0}, 0.36f, 0.35f, 6, look.armour, 0.75f);
  if (look.quiver) {
    // The quiver and its three arrows share one tilt of 20 degrees, so the shafts stay in line
    // with the case.
    mk.Prism({0.1f, 1.2f, -0.24f}, 0.08f, 0.25f, 6, kLeather, 1.0f, AxisAngle({0, 0, 1}, 20));
    for (int i = 0; i < 3; ++i)
      mk.Box({0.18f + 0.03f * static_cast<float>(i), 1.5f, -0.24f}, {0.01f, 0.08f, 0.01f}, kWhite,
             AxisAngle({0, 0, 1}, 20));
  }
  Head(mk, look);
  // arms
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? shoulderX + 0.02f : -shoulderX - 0.02f;
    mk.Bone(side == 0 ? 3 : 4);
    mk.Box({x, 1.14f, 0}, {0.075f, 0.27f, 0.075f}, look.ribs ? kBone : Mix(kClothDark, 1.0f));
    mk.Box({x, kHandY + 0.02f, 0.02f}, {0.07f, 0.07f, 0.07f}, look.skin);
  }
  // cape or wings
  mk.Bone(7);
  // Cape and wings are both on bone 7, apart from the torso bone.
  if (look.cape) mk.Box({0, 1.0f, -0.22f}, {sx * 0.95f, 0.45f, 0.025f}, look.armour, AxisAngle({1, 0, 0}, -6));
  if (look.wings) {
    vec4 wing = Mix({0.35f, 0.1f, 0.12f, 0}, 0.3f);
    mk.Fin({0.08f, 1.4f, -0.2f}, {0.95f, 1.9f, -0.45f}, {0.55f, 0.9f, -0.35f}, 0.03f, wing);
    mk.Fin({-0.08f, 1.4f, -0.2f}, {-0.95f, 1.9f, -0.45f}, {-0.55f, 0.9f, -0.35f}, 0.03f, wing);
  }
  (void)lib;  // the caller may add more parts, then ends the model
}

// A weapon that comes with a monster's own arm (the battle's hand models are for generals).
void ClubInRightHand(ModelMaker& mk, const Model& m) {
  // Bone 3 is the right arm, so the club belongs to it. The club is built upright above the hand,
  // and the placement then tips it 70 degrees forward about the grip.
  mk.Bone(3);
  mk.Place(m.rightHand, AxisAngle({1, 0, 0}, 70));
  mk.Prism(m.rightHand + vec3(0, 0.3f, 0), 0.05f, 0.35f, 6, kWood, 1.6f);
  mk.Ball(m.rightHand + vec3(0, 0.68f, 0), vec3(0.11f), kWood, 3, 6);
  // Without this, parts added later to the same model would be tipped as well.
  mk.Unplace();
}

// Builds the bow as an arc of five straight boxes in the y-z plane, bulging forward from the hand.
// The arc runs from -60 to 60 degrees in steps of 24, and the caller's model must be open and have
// a bone 4.
void BowInLeftHand(ModelMaker& mk, vec3 hand, vec4 wood) {
  mk.Bone(4);
  const int n = 5;
  for (int i = 0; i < n; ++i) {
    float a0 = glm::radians(-60.0f + 120.0f * static_cast<float>(i) / n);
    float a1 = glm::radians(-60.0f + 120.0f * static_cast<float>(i + 1) / n);
    vec3 p0 = hand + vec3(0, std::sin(a0) * 0.55f, std::cos(a0) * 0.22f);
    vec3 p1 = hand + vec3(0, std::sin(a1) * 0.55f, std::cos(a1) * 0.22f);
    vec3 mid = (p0 + p1) * 0.5f;
    vec3 d = p1 - p0;
    // A box is long along its own y, so it is turned from +y to the direction of its piece of the
    // arc. The extra 0.01 at both ends makes neighbours overlap and closes the joints.
    quat q = FromTo(vec3(0, 1, 0), glm::normalize(d));
    mk.Box(mid, {0.025f, glm::length(d) * 0.5f + 0.01f, 0.025f}, wood, q);
  }
  // The string joins the ends of the arc, whose angle is 60 degrees: it stands 0.11 in front of
  // the hand and reaches about 0.48 up and down. A change to the arc's angle or radii must be
  // repeated here.
  float top = std::sin(glm::radians(60.0f)) * 0.55f, back = std::cos(glm::radians(60.0f)) * 0.22f;
  mk.Box(hand + vec3(0, 0, back), {0.006f, top, 0.006f}, kWhite);
}

// --- beasts ------------------------------------------------------------------------------

void Turtle(ModelMaker& mk) {
  // The bones are the root, shell, head, four legs and tail, with pivots in that order.
  Model& m = mk.Begin("turtle", Rig::Quadruped, 8);
  m.pivots = {vec3(0), {0, 0.4f, 0}, {0, 0.45f, 0.5f}, {0.4f, 0.35f, 0.35f}, {-0.4f, 0.35f, 0.35f},
              {0.4f, 0.35f, -0.35f}, {-0.4f, 0.35f, -0.35f}, {0, 0.35f, -0.55f}};
  m.shadowRadius = 0.75f;
  mk.Bone(1);
  // The cut at 0 leaves a dome that stands on y = 0.38; the rim plate below spans 0.31 to 0.41 and
  // so takes in that edge.
  mk.Ball({0, 0.38f, 0}, {0.68f, 0.5f, 0.72f}, Mix({0.85f, 0.85f, 0.8f, 0}, 1.0f), 4, 8, 0.0f);
  mk.Prism({0, 0.36f, 0}, 0.7f, 0.05f, 8, Mix({0.75f, 0.68f, 0.45f, 0}, 0.0f), 1.0f, quat(1, 0, 0, 0), {1, 1, 1.04f});
  const vec3 spikes[] = {{0, 0.88f, 0}, {0.35f, 0.72f, 0.2f}, {-0.35f, 0.72f, 0.2f}, {0.35f, 0.72f, -0.25f},
                         {-0.35f, 0.72f, -0.25f}, {0, 0.76f, 0.4f}, {0, 0.76f, -0.42f}};
  // The spikes point away from a spot 0.2 above the ground, so they fan out: the middle one stands
  // straight up and the others lean to their own side.
  for (vec3 s : spikes) mk.Cone(s, 0.08f, 0.28f, 4, kBone, FromTo(vec3(0, 1, 0), glm::normalize(s - vec3(0, 0.2f, 0))));
  mk.Bone(2);
  mk.Box({0, 0.45f, 0.75f}, {0.17f, 0.15f, 0.2f}, Mix({0.55f, 0.7f, 0.4f, 0}, 0.0f));
  mk.Box({0.09f, 0.52f, 0.93f}, {0.03f, 0.03f, 0.02f}, kBlack);
  mk.Box({-0.09f, 0.52f, 0.93f}, {0.03f, 0.03f, 0.02f}, kBlack);
  // Leg i uses bone 3 + i and the pivot of the same index, so moving a pivot moves its leg too.
  // The boxes reach from y = 0 to 0.34, just under the pivots at 0.35.
  for (int i = 0; i < 4; ++i) {
    mk.Bone(3 + i);
    vec3 p = m.pivots[static_cast<std::size_t>(3 + i)];
    mk.Box({p.x * 1.1f, 0.17f, p.z}, {0.12f, 0.17f, 0.12f}, Mix({0.55f, 0.7f, 0.4f, 0}, 0.0f));
  }
  mk.Bone(7);
  // Turning past 90 degrees makes the tail point backwards and slightly down.
  mk.Cone({0, 0.3f, -0.7f}, 0.07f, 0.25f, 4, Mix({0.55f, 0.7f, 0.4f, 0}, 0.0f), AxisAngle({1, 0, 0}, -100));
  mk.End();
}

// Both legs-groups and claws are mirrored: for a side there is one claw bone, and one bone shared
// by its three legs.
void Crab(ModelMaker& mk) {
  Model& m = mk.Begin("crab", Rig::Crab, 7);
  m.pivots = {vec3(0), {0, 0.5f, 0}, {0, 0.7f, 0.3f}, {0.55f, 0.55f, 0.25f}, {-0.55f, 0.55f, 0.25f},
              {0.45f, 0.45f, 0}, {-0.45f, 0.45f, 0}};
  m.shadowRadius = 0.8f;
  const vec4 shell = Mix({1.0f, 0.7f, 0.6f, 0}, 1.0f);
  mk.Bone(1);
  mk.Ball({0, 0.55f, 0}, {0.6f, 0.26f, 0.45f}, shell, 3, 8);
  mk.Box({0, 0.82f, -0.05f}, {0.25f, 0.05f, 0.2f}, Mix(kGold, 0.0f));  // a general's crest
  mk.Cone({0, 0.86f, -0.05f}, 0.08f, 0.3f, 4, kGold);
  mk.Bone(2);
  for (float x : {0.15f, -0.15f}) {
    mk.Box({x, 0.82f, 0.32f}, {0.025f, 0.12f, 0.025f}, shell);
    mk.Box({x, 0.96f, 0.32f}, {0.05f, 0.05f, 0.05f}, kBlack);
  }
  for (int side = 0; side < 2; ++side) {
    // s is the sign of the side. It flips the x positions and also the turns about y and z,
    // because a mirror image in x turns the other way about those axes.
    float s = side == 0 ? 1.0f : -1.0f;
    mk.Bone(side == 0 ? 3 : 4);
    mk.Box({0.7f * s, 0.58f, 0.42f}, {0.1f, 0.08f, 0.22f}, shell, AxisAngle({0, 1, 0}, -25 * s));
    mk.Box({0.82f * s, 0.62f, 0.75f}, {0.14f, 0.11f, 0.16f}, shell);
    mk.Box({0.88f * s, 0.6f, 0.98f}, {0.05f, 0.05f, 0.12f}, shell);
    mk.Box({0.74f * s, 0.6f, 0.95f}, {0.04f, 0.04f, 0.1f}, shell);
    mk.Bone(side == 0 ? 5 : 6);
    for (int i = 0; i < 3; ++i) {
      float z = -0.25f + 0.2f * static_cast<float>(i);
      // The upper part slopes down and outwards by 30 degrees and ends near x = 0.79, y = 0.28,
      // inside the upright lower part, which stands on the ground at x = 0.8.
      mk.Box({0.62f * s, 0.38f, z}, {0.2f, 0.03f, 0.03f}, shell, AxisAngle({0, 0, 1}, -30 * s));
      mk.Box({0.8f * s, 0.18f, z}, {0.03f, 0.18f, 0.03f}, shell);
    }
  }
  mk.End();
}

void Slime(ModelMaker& mk) {
  Model& m = mk.Begin("slime", Rig::Blob, 3);
  // Body and face have their pivots at the same ground point, so a turn or stretch about it would
  // leave the eyes and mouth on the body.
  m.pivots = {vec3(0), {0, 0, 0}, {0, 0, 0}};
  m.shadowRadius = 0.65f;
  mk.Bone(1);
  // The centre is on the ground and the cut is at 0, so the flat side of the dome lies at y = 0
  // and its top at 0.85.
  mk.Ball({0, 0.0f, 0}, {0.62f, 0.85f, 0.62f}, Mix({0.85f, 1.0f, 0.85f, 0}, 1.0f), 5, 10, 0.0f);
  mk.Cone({0, 0.8f, 0}, 0.12f, 0.25f, 5, Mix({0.85f, 1.0f, 0.85f, 0}, 1.0f), AxisAngle({1, 0, 0}, -15));
  mk.Bone(2);
  for (float x : {0.2f, -0.2f}) {
    mk.Box({x, 0.48f, 0.5f}, {0.1f, 0.12f, 0.04f}, kWhite);
    mk.Box({x, 0.46f, 0.54f}, {0.05f, 0.07f, 0.02f}, kBlack);
  }
  mk.Box({0, 0.28f, 0.57f}, {0.12f, 0.025f, 0.02f}, kBlack);
  mk.End();
}

void Bat(ModelMaker& mk) {
  Model& m = mk.Begin("bat", Rig::Flyer, 6);
  m.pivots = {vec3(0), {0, 1.3f, 0}, {0, 1.55f, 0.05f}, {0.15f, 1.38f, 0}, {-0.15f, 1.38f, 0}, {0, 1.05f, 0}};
  m.shadowRadius = 0.5f;
  const vec4 fur = Mix({0.75f, 0.7f, 0.8f, 0}, 1.0f);
  mk.Bone(1);
  mk.Ball({0, 1.3f, 0}, {0.22f, 0.3f, 0.2f}, fur, 3, 6);
  mk.Bone(2);
  mk.Ball({0, 1.6f, 0.05f}, {0.17f, 0.15f, 0.16f}, fur, 3, 6);
  mk.Cone({0.1f, 1.7f, 0.02f}, 0.06f, 0.22f, 3, fur, AxisAngle({0, 0, 1}, -15));
  mk.Cone({-0.1f, 1.7f, 0.02f}, 0.06f, 0.22f, 3, fur, AxisAngle({0, 0, 1}, 15));
  mk.Box({0.06f, 1.62f, 0.19f}, {0.03f, 0.03f, 0.01f}, Mix({1, 0.2f, 0.1f, 0}, 0));
  mk.Box({-0.06f, 1.62f, 0.19f}, {0.03f, 0.03f, 0.01f}, Mix({1, 0.2f, 0.1f, 0}, 0));
  const vec4 wing = Mix({0.3f, 0.25f, 0.35f, 0}, 0.4f);
  mk.Bone(3);
  // The wing is two fins that share the edge from the shoulder to {0.85, 1.05, -0.05}. Move that
  // edge in both, or the wing splits.
  mk.Fin({0.15f, 1.4f, 0}, {1.0f, 1.6f, -0.05f}, {0.85f, 1.05f, -0.05f}, 0.02f, wing);
  mk.Fin({0.15f, 1.4f, 0}, {0.85f, 1.05f, -0.05f}, {0.35f, 1.1f, -0.02f}, 0.02f, wing);
  mk.Bone(4);
  mk.Fin({-0.15f, 1.4f, 0}, {-1.0f, 1.6f, -0.05f}, {-0.85f, 1.05f, -0.05f}, 0.02f, wing);
  mk.Fin({-0.15f, 1.4f, 0}, {-0.85f, 1.05f, -0.05f}, {-0.35f, 1.1f, -0.02f}, 0.02f, wing);
  mk.Bone(5);
  mk.Box({0.07f, 1.0f, 0}, {0.025f, 0.08f, 0.025f}, kDark);
  mk.Box({-0.07f, 1.0f, 0}, {0.025f, 0.08f, 0.025f}, kDark);
  mk.End();
}

void FatDragon(ModelMaker& mk) {
  Model& m = mk.Begin("dragon", Rig::Quadruped, 8);
  m.pivots = {vec3(0), {0, 0.4f, 0}, {0, 1.0f, 0.35f}, {0.32f, 0.35f, 0.25f}, {-0.32f, 0.35f, 0.25f},
              {0.32f, 0.35f, -0.25f}, {-0.32f, 0.35f, -0.25f}, {0, 0.5f, -0.5f}};
  m.shadowRadius = 0.7f;
  const vec4 scales = Mix({0.95f, 0.85f, 0.7f, 0}, 1.0f);
  const vec4 belly = Mix({1.0f, 0.9f, 0.6f, 0}, 0.0f);
  mk.Bone(1);
  mk.Ball({0, 0.72f, 0}, {0.5f, 0.5f, 0.55f}, scales, 4, 8);
  // The belly ball reaches forward to z = 0.58 and the body only to 0.55, so the lighter colour
  // shows at the front and stays buried elsewhere.
  mk.Ball({0, 0.65f, 0.18f}, {0.36f, 0.38f, 0.4f}, belly, 3, 8);
  mk.Fin({0.25f, 1.05f, -0.1f}, {0.75f, 1.45f, -0.35f}, {0.6f, 0.95f, -0.4f}, 0.03f, Mix(kRed, 0.3f));
  mk.Fin({-0.25f, 1.05f, -0.1f}, {-0.75f, 1.45f, -0.35f}, {-0.6f, 0.95f, -0.4f}, 0.03f, Mix(kRed, 0.3f));
  // The spikes step down and back along the spine, from y = 1.15, z = -0.25 to y = 0.85, z =
  // -0.55.
  for (int i = 0; i < 3; ++i) mk.Cone({0, 1.15f - 0.15f * i, -0.25f - 0.15f * i}, 0.06f, 0.16f, 4, kGold);
  mk.Bone(2);
  mk.Box({0, 1.18f, 0.42f}, {0.22f, 0.2f, 0.22f}, scales);
  mk.Box({0, 1.1f, 0.68f}, {0.15f, 0.1f, 0.12f}, scales);  // snout
  mk.Box({0.07f, 1.14f, 0.8f}, {0.025f, 0.02f, 0.01f}, kBlack);
  mk.Box({-0.07f, 1.14f, 0.8f}, {0.025f, 0.02f, 0.01f}, kBlack);
  mk.Box({0.11f, 1.28f, 0.62f}, {0.04f, 0.05f, 0.02f}, kWhite);
  mk.Box({-0.11f, 1.28f, 0.62f}, {0.04f, 0.05f, 0.02f}, kWhite);
  mk.Cone({0.12f, 1.36f, 0.35f}, 0.05f, 0.2f, 4, kBone, AxisAngle({1, 0, 0}, -30));
  mk.Cone({-0.12f, 1.36f, 0.35f}, 0.05f, 0.2f, 4, kBone, AxisAngle({1, 0, 0}, -30));
  for (int i = 0; i < 4; ++i) {
    mk.Bone(3 + i);
    vec3 p = m.pivots[static_cast<std::size_t>(3 + i)];
    mk.Box({p.x, 0.17f, p.z}, {0.12f, 0.18f, 0.13f}, scales);
  }
  mk.Bone(7);
  // The tail starts inside the body and slopes down as it goes back; its tip is near y = 0.24, z =
  // -1.06.
  mk.Cone({0, 0.45f, -0.5f}, 0.15f, 0.6f, 5, scales, AxisAngle({1, 0, 0}, -110));
  mk.End();
}

// --- hand models: grip at the origin ------------------------------------------------------

// Held weapons lean forward from the fist; shields and bows are held upright.
const quat kWeaponGrip = AxisAngle({1, 0, 0}, 65);

// Opens a hand model under the name "hand:" plus the item's name, which is how it must be looked
// up. The model stays open for the parts that follow.
Model& HandModel(ModelMaker& mk, const std::string& name, Hand hand) {
  Model& m = mk.Begin("hand:" + name, Rig::Static, 1);
  m.hand = hand;
  return m;
}

void HandModels(ModelMaker& mk) {
  HandModel(mk, "树枝", Hand::Main);
  // The grip is at the origin, so the turn is about the origin too. A point 1 up the shaft ends
  // about 0.42 up and 0.91 forward.
  mk.Place(vec3(0), kWeaponGrip);
  mk.Prism({0, 0.3f, 0}, 0.025f, 0.4f, 5, kWood, 0.6f);
  mk.Prism({0.06f, 0.45f, 0}, 0.015f, 0.12f, 4, kWood, 0.5f, AxisAngle({0, 0, 1}, -40));
  mk.Box({0.1f, 0.55f, 0}, {0.04f, 0.02f, 0.01f}, Mix({0.3f, 0.6f, 0.2f, 0}, 0));

  HandModel(mk, "剑", Hand::Main);
  mk.Place(vec3(0), kWeaponGrip);
  mk.Box({0, -0.02f, 0}, {0.025f, 0.1f, 0.025f}, kLeather);
  mk.Box({0, 0.1f, 0}, {0.12f, 0.02f, 0.03f}, kGold);
  mk.Box({0, 0.52f, 0}, {0.035f, 0.4f, 0.01f}, kSteel);
  // The turn of 45 degrees puts two corners of the tip at x = 0.035 and -0.035, exactly the half
  // width of the blade it continues.
  mk.Cone({0, 0.92f, 0}, 0.035f, 0.1f, 4, kSteel, AxisAngle({0, 1, 0}, 45));

  HandModel(mk, "刀", Hand::Main);
  mk.Place(vec3(0), kWeaponGrip);
  mk.Box({0, -0.02f, 0}, {0.025f, 0.1f, 0.025f}, kLeather);
  mk.Box({0, 0.09f, 0}, {0.06f, 0.015f, 0.05f}, kGold);
  mk.Box({0, 0.38f, 0.02f}, {0.012f, 0.28f, 0.055f}, kSteel);
  mk.Box({0, 0.75f, 0.06f}, {0.012f, 0.12f, 0.05f}, kSteel, AxisAngle({1, 0, 0}, 18));

  HandModel(mk, "斧", Hand::Main);
  mk.Place(vec3(0), kWeaponGrip);
  mk.Prism({0, 0.3f, 0}, 0.028f, 0.45f, 6, kWood);
  mk.Box({0, 0.66f, 0.12f}, {0.02f, 0.12f, 0.12f}, kSteel);
  mk.Box({0, 0.66f, 0.25f}, {0.022f, 0.17f, 0.03f}, kSteel);

  HandModel(mk, "枪", Hand::Main);
  mk.Place(vec3(0), kWeaponGrip);
  mk.Prism({0, 0.45f, 0}, 0.025f, 0.95f, 6, kWood);
  mk.Cone({0, 1.4f, 0}, 0.05f, 0.28f, 4, kSteel);
  mk.Prism({0, 1.36f, 0}, 0.06f, 0.05f, 6, kRed, 0.3f);  // tassel

  HandModel(mk, "箭", Hand::Main);
  mk.Place(vec3(0), kWeaponGrip);
  mk.Box({0, 0.2f, 0}, {0.01f, 0.32f, 0.01f}, kWood);
  mk.Cone({0, 0.52f, 0}, 0.03f, 0.08f, 4, kSteel);
  mk.Fin({0, -0.1f, 0}, {0, 0.02f, 0}, {0.05f, -0.12f, 0}, 0.005f, kWhite);

  HandModel(mk, "木盾", Hand::Off);
  // A quarter turn about x points the prism's axis forward, so the thin disc faces the front. The
  // boss and the strap after it sit a little further out, at z = 0.13.
  mk.Prism({0, 0.05f, 0.1f}, 0.3f, 0.025f, 8, kWood, 1.0f, AxisAngle({1, 0, 0}, 90));
  mk.Prism({0, 0.05f, 0.13f}, 0.08f, 0.02f, 6, kSteel, 0.6f, AxisAngle({1, 0, 0}, 90));
  mk.Box({0, 0.05f, 0.13f}, {0.3f, 0.025f, 0.01f}, Mix(kLeather, 0));

  HandModel(mk, "终极盾", Hand::Off);
  mk.Box({0, 0.15f, 0.1f}, {0.28f, 0.3f, 0.03f}, kGold);
  mk.Prism({0, -0.2f, 0.1f}, 0.28f, 0.1f, 4, kGold, 0.0f, AxisAngle({1, 0, 0}, 180) * AxisAngle({0, 1, 0}, 45),
           {1, 1, 0.15f});
  mk.Box({0, 0.15f, 0.135f}, {0.2f, 0.23f, 0.01f}, Mix({0.85f, 0.85f, 0.9f, 0}, 1.0f));
  mk.Box({0, 0.17f, 0.15f}, {0.03f, 0.17f, 0.01f}, kRed);
  mk.Box({0, 0.22f, 0.15f}, {0.12f, 0.03f, 0.01f}, kRed);

  HandModel(mk, "弓箭", Hand::Off);
  mk.Bone(0);
  {
    const int n = 6;
    for (int i = 0; i < n; ++i) {
      float a0 = glm::radians(-62.0f + 124.0f * static_cast<float>(i) / n);
      float a1 = glm::radians(-62.0f + 124.0f * static_cast<float>(i + 1) / n);
      // The arc is moved back by 0.1, so the wood passes 0.12 in front of the grip and the string,
      // drawn below, almost through it at z = 0.003.
      vec3 p0{0, std::sin(a0) * 0.6f, std::cos(a0) * 0.22f - 0.1f}, p1{0, std::sin(a1) * 0.6f, std::cos(a1) * 0.22f - 0.1f};
      vec3 d = p1 - p0;
      mk.Box((p0 + p1) * 0.5f, {0.025f, glm::length(d) * 0.5f + 0.01f, 0.025f}, kWood,
             FromTo(vec3(0, 1, 0), glm::normalize(d)));
    }
    float top = std::sin(glm::radians(62.0f)) * 0.6f, z = std::cos(glm::radians(62.0f)) * 0.22f - 0.1f;
    mk.Box({0, 0, z}, {0.006f, top, 0.006f}, kWhite);
  }
  mk.End();
}

// --- the arena, projectiles, effects ---------------------------------------------------------

void Ground(ModelMaker& mk) {
  Model& m = mk.Begin("ground", Rig::Static, 1);
  (void)m;
  // A checker of packed earth inside a stone rim; a unit square scaled by `size`.
  const int tiles = 14;
  const float step = 2.0f / tiles;
  // Neighbouring tiles take their common edge from the same k, so the two values are equal and no
  // gap opens. With 14 tiles, line(0) is -1, line(7) is 0 and line(14) is 1.
  auto line = [step](int k) { return -1.0f + step * static_cast<float>(k); };
  const vec4 light{0.52f, 0.58f, 0.37f, 0}, dark{0.47f, 0.53f, 0.34f, 0};
  // The tiles are flat, on one slab: sides between tiles would only fight the tops for
  // the pixels along their edges.
  mk.Block({-1, -0.02f, -1}, {1, -0.001f, 1}, dark);
  for (int i = 0; i < tiles; ++i)
    for (int j = 0; j < tiles; ++j)
      mk.Block({line(i), 0, line(j)}, {line(i + 1), 0, line(j + 1)}, ((i + j) & 1) != 0 ? dark : light);
  const vec4 stone{0.55f, 0.52f, 0.48f, 0}, stoneDark{0.4f, 0.38f, 0.36f, 0};
  const float rim = 0.025f, h = 0.012f;
  // The two z sides are longer by the rim's width at both ends and fill the corners; the two x
  // sides fit between them, so nothing overlaps there.
  mk.Box({0, h * 0.5f, 1 + rim}, {1 + 2 * rim, h, rim}, stone);
  mk.Box({0, h * 0.5f, -1 - rim}, {1 + 2 * rim, h, rim}, stone);
  mk.Box({1 + rim, h * 0.5f, 0}, {rim, h, 1}, stone);
  mk.Box({-1 - rim, h * 0.5f, 0}, {rim, h, 1}, stone);
  for (float x : {-1.0f - rim, 1.0f + rim})
    for (float z : {-1.0f - rim, 1.0f + rim}) {
      mk.Box({x, 0.03f, z}, {rim * 1.6f, 0.03f, rim * 1.6f}, stoneDark);
      // The cone stands on the post's top at y = 0.06, and its turned corners touch the middles of
      // the post's edges.
      mk.Cone({x, 0.06f, z}, rim * 1.6f, 0.04f, 4, kRed, AxisAngle({0, 1, 0}, 45));
    }
  // A darker apron outside, so the edge reads from afar.
  mk.Box({0, -0.03f, 0}, {1.6f, 0.01f, 1.6f}, vec4(0.3f, 0.33f, 0.24f, 0));
  mk.End();
}

void Arrow(ModelMaker& mk) {
  mk.Begin("arrow", Rig::Static, 1);
  // The arrow lies along z and points to +z. The shaft ends at 0.4, where the head begins, and
  // three feathers at the tail stand up, right and left.
  mk.Box({0, 0, 0}, {0.018f, 0.018f, 0.4f}, kWood);
  mk.Cone({0, 0, 0.4f}, 0.05f, 0.14f, 4, kSteel, AxisAngle({1, 0, 0}, 90));
  mk.Fin({0, 0, -0.4f}, {0, 0, -0.22f}, {0, 0.08f, -0.42f}, 0.006f, kWhite);
  mk.Fin({0, 0, -0.4f}, {0, 0, -0.22f}, {0.08f, 0, -0.42f}, 0.006f, kWhite);
  mk.Fin({0, 0, -0.4f}, {0, 0, -0.22f}, {-0.08f, 0, -0.42f}, 0.006f, kWhite);
  mk.End();
}

// A skill book, for the pictures of the books in the bag: a bound cover around its pages.
void Book(ModelMaker& mk) {
  mk.Begin("book", Rig::Static, 1);
  const vec4 cover{0.32f, 0.22f, 0.55f, 1.0f}, pages{0.93f, 0.9f, 0.8f, 0.0f}, gold{0.9f, 0.72f, 0.25f, 0.0f};
  mk.Box({0, 0.35f, -0.05f}, {0.26f, 0.34f, 0.012f}, cover);   // back
  mk.Box({0, 0.35f, 0.05f}, {0.26f, 0.34f, 0.012f}, cover);    // front
  // The half depth of 0.062 is the cover's distance of 0.05 plus its half thickness of 0.012, so
  // the spine ends flush with both covers.
  mk.Box({-0.25f, 0.35f, 0}, {0.012f, 0.34f, 0.062f}, cover);  // spine
  mk.Box({0.01f, 0.35f, 0}, {0.24f, 0.32f, 0.04f}, pages);
  // The gold reaches z = 0.068, just clear of the front cover at 0.062.
  for (float y : {0.5f, 0.2f}) mk.Box({0.0f, y, 0.064f}, {0.16f, 0.02f, 0.004f}, gold);
  mk.Box({0.0f, 0.35f, 0.064f}, {0.07f, 0.07f, 0.004f}, gold);
  mk.End();
}

void Effects(ModelMaker& mk) {
  // At size 1 each effect spans a unit circle; the battle scales it to the skill's reach.
  {
    Model& m = mk.Begin("effect:旋风斩", Rig::Effect, 2);
    m.transparent = true;
    m.effect = 0;
    mk.Bone(1);
    const int blades = 14;
    for (int i = 0; i < blades; ++i) {
      float a = glm::two_pi<float>() * static_cast<float>(i) / blades;
      vec3 p{std::cos(a) * 0.95f, 0.3f, std::sin(a) * 0.95f};
      // Read from right to left: the blade first leans 20 degrees, its top towards the middle, and
      // is then turned so that its own x points outwards. Its long z side therefore follows the
      // circle.
      quat q = AxisAngle({0, 1, 0}, -glm::degrees(a)) * AxisAngle({0, 0, 1}, 20);
      mk.Box(p, {0.04f, 0.18f, 0.28f}, vec4(0.75f, 0.9f, 1.0f, 0.3f), q);
    }
    mk.Prism({0, 0.03f, 0}, 1.0f, 0.01f, 24, vec4(0.6f, 0.85f, 1.0f, 0.3f), 1.0f);
  }
  {
    Model& m = mk.Begin("effect:横扫千军", Rig::Effect, 2);
    m.transparent = true;
    m.effect = 1;
    mk.Bone(1);
    const int n = 10;
    for (int i = 0; i < n; ++i) {
      // The slices sit at the middles of ten steps of 14 degrees, from -63 to 63, with 0 straight
      // ahead at +z.
      float a = glm::radians(-70.0f + 140.0f * (static_cast<float>(i) + 0.5f) / n);
      // Slices in the middle are taller than those at the ends: w is 0.95 for i = 4 and 0.55 for i
      // = 0, which gives half heights of about 0.18 and 0.12.
      float w = 1.0f - std::abs(static_cast<float>(i) - (n - 1) * 0.5f) / n;
      vec3 p{std::sin(a) * 1.2f, 0.6f, std::cos(a) * 1.2f};
      mk.Box(p, {0.14f, 0.04f + 0.15f * w, 0.035f}, vec4(1.0f, 0.7f, 0.2f, 0.3f), AxisAngle({0, 1, 0}, glm::degrees(a) + 90));
    }
  }
  {
    Model& m = mk.Begin("effect:命疗术", Rig::Effect, 2);
    m.transparent = true;
    m.effect = 2;
    mk.Bone(1);
    const int pillars = 8;
    for (int i = 0; i < pillars; ++i) {
      float a = glm::two_pi<float>() * static_cast<float>(i) / pillars;
      mk.Box({std::cos(a) * 0.6f, 0.45f, std::sin(a) * 0.6f}, {0.035f, 0.45f, 0.035f}, vec4(0.5f, 1.0f, 0.55f, 0.3f));
    }
    for (int i = 0; i < 3; ++i) {
      // Three plus signs, two crossed boxes each, climb in a spiral at heights 0.95, 1.13 and
      // 1.31. The added 0.5 radians keeps the first off the line of the first pillar.
      float a = glm::two_pi<float>() * static_cast<float>(i) / 3 + 0.5f;
      vec3 c{std::cos(a) * 0.32f, 0.95f + 0.18f * static_cast<float>(i), std::sin(a) * 0.32f};
      mk.Box(c, {0.1f, 0.03f, 0.03f}, vec4(0.6f, 1.0f, 0.6f, 0.3f));
      mk.Box(c, {0.03f, 0.1f, 0.03f}, vec4(0.6f, 1.0f, 0.6f, 0.3f));
    }
    mk.Prism({0, 0.03f, 0}, 0.7f, 0.01f, 16, vec4(0.4f, 1.0f, 0.5f, 0.3f), 1.0f);
  }
  mk.End();
}

}  // namespace

// Builds the models one after another with a single maker. Between a Humanoid call and its End,
// models_.back() is the figure still being built, and that is where the weapons take their hand
// positions from.
MeshLibrary::MeshLibrary() {
  ModelMaker mk(*this);

  Look general;
  general.plume = true;
  general.cape = true;
  Humanoid(*this, mk, "general", general);
  mk.End();

  Look melee;
  melee.skin = Mix({0.5f, 0.62f, 0.42f, 0}, 0);
  melee.bulk = 1.35f;
  melee.head = HeadKind::Brute;
  Humanoid(*this, mk, "monster:melee", melee);
  ClubInRightHand(mk, models_.back());
  mk.End();

  Look ranged;
  ranged.head = HeadKind::Hood;
  ranged.robe = true;
  ranged.skin = Mix({0.62f, 0.56f, 0.72f, 0}, 0);
  ranged.bulk = 0.85f;
  Humanoid(*this, mk, "monster:ranged", ranged);
  // The model is still open, but its fields can be set at any time until the next Begin makes
  // another model the last one.
  models_.back().archer = true;
  BowInLeftHand(mk, models_.back().leftHand, kDark);
  mk.End();

  Look skeleton;
  skeleton.head = HeadKind::Skull;
  skeleton.ribs = true;
  skeleton.bulk = 0.8f;
  skeleton.skin = kBone;
  Humanoid(*this, mk, "skeleton", skeleton);
  {  // a rusty blade of its own
    Model& m = models_.back();
    mk.Bone(3);
    // The blade is drawn in the figure's own space, so the grip turns about its right hand and not
    // about the origin as in the hand models.
    mk.Place(m.rightHand, kWeaponGrip);
    mk.Box(m.rightHand + vec3(0, 0.4f, 0), {0.03f, 0.35f, 0.01f}, Mix({0.6f, 0.5f, 0.4f, 0}, 0));
    mk.Unplace();
    mk.End();
  }

  Look wolf;
  wolf.head = HeadKind::Wolf;
  wolf.skin = Mix({0.55f, 0.55f, 0.58f, 0}, 0);
  wolf.bulk = 1.1f;
  Humanoid(*this, mk, "wolf", wolf);
  {
    Model& m = models_.back();
    mk.Bone(3);
    mk.Place(m.rightHand, kWeaponGrip);
    mk.Prism(m.rightHand + vec3(0, 0.3f, 0), 0.025f, 0.4f, 5, kWood);
    mk.Box(m.rightHand + vec3(0, 0.7f, 0.08f), {0.02f, 0.1f, 0.1f}, kSteel);
    mk.Unplace();
    mk.End();
  }

  Look demon;
  demon.head = HeadKind::Horned;
  demon.skin = Mix({0.8f, 0.25f, 0.22f, 0}, 0);
  demon.wings = true;
  Humanoid(*this, mk, "demon", demon);
  {
    Model& m = models_.back();
    mk.Bone(3);
    mk.Place(m.rightHand, kWeaponGrip);
    mk.Prism(m.rightHand + vec3(0, 0.45f, 0), 0.02f, 0.6f, 5, kDark);
    // The three prongs start at 1.0 above the hand, just below the shaft's end at 1.05, and the
    // crossbar at 1.02 ties them together.
    for (float x : {-0.08f, 0.0f, 0.08f}) mk.Cone(m.rightHand + vec3(x, 1.0f, 0), 0.02f, 0.18f, 3, kSteel);
    mk.Box(m.rightHand + vec3(0, 1.02f, 0), {0.1f, 0.015f, 0.015f}, kSteel);
    mk.Unplace();
    mk.End();
  }

  Look archer;
  archer.head = HeadKind::Hood;
  archer.quiver = true;
  archer.cape = false;
  Humanoid(*this, mk, "archer", archer);
  models_.back().archer = true;
  BowInLeftHand(mk, models_.back().leftHand, kWood);
  mk.End();

  // A stone-grey winged brute with horns and a heavy frame.
  Look gargoyle;
  gargoyle.head = HeadKind::Horned;
  gargoyle.skin = Mix({0.5f, 0.52f, 0.5f, 0}, 0);
  gargoyle.armour = Mix({0.42f, 0.44f, 0.42f, 1}, 1);
  gargoyle.legs = Mix({0.35f, 0.36f, 0.35f, 0}, 0);
  gargoyle.bulk = 1.25f;
  gargoyle.wings = true;
  Humanoid(*this, mk, "gargoyle", gargoyle);
  mk.End();

  Turtle(mk);
  Crab(mk);
  Slime(mk);
  Bat(mk);
  FatDragon(mk);
  HandModels(mk);
  Ground(mk);
  Arrow(mk);
  Book(mk);
  Effects(mk);

  mk.Begin("marker", Rig::Static, 1);
  // The magenta box is what Find returns for unknown names, so a missing model is easy to spot.
  mk.Box({0, 0.4f, 0}, {0.3f, 0.4f, 0.3f}, vec4(1.0f, 0.0f, 1.0f, 0.0f));
  mk.End();
  // This has to follow End, which enters the name; before that Id would return -1.
  marker_ = Id("marker");
  {
    Model& m = mk.Begin("shadow", Rig::Static, 1);
    m.transparent = true;
    // A thin disc of radius 1 just above the ground, from y = 0.01 to 0.02, so it does not share a
    // plane with the tiles.
    mk.Prism({0, 0.015f, 0}, 1.0f, 0.005f, 12, vec4(0, 0, 0, 0));
    mk.End();
  }
  shadow_ = Id("shadow");
}

// Returns the index in models_, or -1 for a name that was not ended under exactly this spelling.
// Unlike Find, it also gives the marker's and the shadow's own index.
int MeshLibrary::Id(std::string_view exact) const {
  auto it = exact_.find(std::string(exact));
  return it == exact_.end() ? -1 : it->second;
}

int MeshLibrary::Find(std::string_view name) const {
  // The marker and the shadow are the renderer's own; a Visual never names them.
  const int id = Id(name);
  // The three tests together form the condition, since || binds tighter than ?:. The result is
  // therefore a valid index even for an empty or unknown name.
  return id < 0 || id == marker_ || id == shadow_ ? marker_ : id;
}

// Also false for "marker" and "shadow", although both exist, because Find answers them with the
// marker.
bool MeshLibrary::Has(std::string_view name) const { return Find(name) != marker_; }
