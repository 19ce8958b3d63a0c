// The CPU side of the world pass: which models a Visual draws, the instance lists the
// frame builder groups by model, hands held in their unit's fist, poses and effects.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/ArenaScene.h"
#include "render/Meshes.h"
#include "platform/scene/Graphics.h"
#include "render/WorldFrame.h"
#include "support/ShippedContent.h"

namespace {

// Checks model data, poses and built frames by their numbers alone, with no window or GPU. One
// shared library supplies the models, and the indices in a frame's batches are looked up in it.
// The plain tests read its vertices and bone matrices directly. The fixture tests load a scene,
// let the world run one frame, build the draw lists and then read instance counts, tints and
// positions out of them. Those readers see only the last built frame, so a scene change shows up
// only after another build.
constexpr float kTol = 1e-3f;

// Built on first use and shared by the tests, since it is const. The static outlives each fixture,
// so a builder made from it cannot be left with a dead library.
const MeshLibrary& Library() {
  static const MeshLibrary lib;
  return lib;
}

TEST(MeshLibrary, NamesFindTheirModels) {
  const MeshLibrary& lib = Library();
  struct Case {
    const char* name;
    const char* model;
  } cases[] = {
      {"general", "general"},
      {"archer", "archer"},
      {"gargoyle", "gargoyle"},
      // Names are exact: the content names every model it uses, so nothing is guessed from
      // the words in a name.
      {"legion:精锐骷髅兵", "marker"},
      {"monster:melee", "monster:melee"},
      {"monster:ranged", "monster:ranged"},
      {"monster:远程", "marker"},
      {"hand:go主手剑", "marker"},
      {"hand:剑", "hand:剑"},
      {"hand:弓箭", "hand:弓箭"},
      {"hand:箭", "hand:箭"},
      {"hand:终极盾", "hand:终极盾"},
      {"hand:木盾", "hand:木盾"},
      {"effect:旋风斩", "effect:旋风斩"},
      {"effect:旋风", "marker"},
      {"arrow", "arrow"},
      {"ground", "ground"},
      {"hand:长鞭", "marker"},
      {"dragon", "dragon"},
      {"wyvern", "marker"},
      {"shadow", "marker"},  // the renderer's own shadow is not a game model
  };
  // Find gives a usable result for unknown names too: they land on the "marker" model instead of
  // failing, so the table checks the model's name and not just that something was found.
  for (const Case& c : cases) EXPECT_EQ(lib.Get(lib.Find(c.name)).name, c.model) << c.name;
}

TEST(MeshLibrary, HasEveryModelTheShippedContentNames) {
  // Has is asked rather than Find, because Find would hide a missing model behind the marker. The
  // check below holds Has to denying the marker itself.
  for (const auto& [where, model] : ShippedContent().ModelNames()) EXPECT_TRUE(Library().Has(model)) << where << ": " << model;
  EXPECT_FALSE(Library().Has("marker"));
}

TEST(MeshLibrary, EveryModelHasTrianglesAndOnlyItsOwnBones) {
  const MeshLibrary& lib = Library();
  for (const Model& m : lib.Models()) {
    SCOPED_TRACE(m.name);
    EXPECT_GT(m.count, 0);
    // Vertices are stored three to a triangle with no index list, so a remainder would shift the
    // later corners into the wrong triangles.
    EXPECT_EQ(m.count % 3, 0);
    // Each model is a run [first, first + count) in one vertex list shared by all models. This
    // asserts rather than expects, so the loop below cannot read past the end of that list.
    ASSERT_LE(m.first + m.count, static_cast<int>(lib.Vertices().size()));
    for (int i = m.first; i < m.first + m.count; ++i) {
      const MeshVertex& v = lib.Vertices()[static_cast<std::size_t>(i)];
      ASSERT_LT(static_cast<int>(v.bone), m.bones);
      ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    }
  }
}

// The world pass skips the faces turned away from the eye: a triangle wound the other way
// about its normal would vanish from the side it should show.
TEST(MeshLibrary, EveryTriangleTurnsAnticlockwiseAboutItsNormal) {
  const MeshLibrary& lib = Library();
  for (const Model& m : lib.Models()) {
    SCOPED_TRACE(m.name);
    for (int i = m.first; i + 2 < m.first + m.count; i += 3) {
      const MeshVertex* v = &lib.Vertices()[static_cast<std::size_t>(i)];
      // The cross product of two edges points to the side from which the corners run
      // anticlockwise: (0,0,0), (1,0,0), (0,1,0) gives +z. The strict comparison also rejects a
      // triangle with no area, whose product is zero.
      const glm::vec3 face = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
      ASSERT_GT(glm::dot(face, v[0].normal), 0.0f) << "triangle " << (i - m.first) / 3;
    }
  }
}

// Both English and Chinese state names are covered, in either letter case. An empty name or one
// with no known word, such as "Stand", falls back to Idle, so a new state name poses as idle until
// its word is recognised.
TEST(Motion, StateNamesAreReadByTheirWords) {
  struct Case {
    const char* state;
    MotionKind kind;
  } cases[] = {{"Run", MotionKind::Run},         {"walk", MotionKind::Run},       {"攻击", MotionKind::Attack},
               {"attack2", MotionKind::Shoot},  {"旋风斩", MotionKind::Skill},    {"Skill_横扫千军", MotionKind::Skill},
               {"Death", MotionKind::Death},     {"死亡", MotionKind::Death},      {"Victory", MotionKind::Victory},
               {"idle", MotionKind::Idle},       {"", MotionKind::Idle},          {"Stand", MotionKind::Idle}};
  for (const Case& c : cases) EXPECT_EQ(MotionKindOf(c.state), c.kind) << c.state;
}

// Poses the whole rig at time t and carries one model-space point along with one bone. The w of 1
// lets the bone's translation count. The bone number indexes the array unchecked, so it must be
// one the model has.
glm::vec3 BonePoint(const Model& m, MotionKind kind, float t, int bone, glm::vec3 p) {
  glm::mat4 b[kMaxBones];
  PoseBones(m, kind, t, b);
  return glm::vec3(b[bone] * glm::vec4(p, 1));
}

TEST(Motion, PosesMoveTheLimbsThatShowTheAction) {
  const MeshLibrary& lib = Library();
  const Model& g = lib.Get(lib.Find("general"));
  const glm::vec3 head{0, 1.7f, 0}, hand = g.rightHand, foot{0.15f, 0.05f, 0};
  // At rest the bones leave the model as built.
  EXPECT_NEAR(glm::distance(BonePoint(g, MotionKind::Idle, 0, 2, head), head), 0, 0.02f);
  // Dead: the head ends near the ground; a run swings the feet; an attack raises the weapon hand.
  EXPECT_LT(BonePoint(g, MotionKind::Death, 1.0f, 2, head).y, 0.5f);
  // Samples the same foot 0.3 s apart in the run. Only the distance between the two is checked, so
  // the stride may start with either leg.
  float z0 = BonePoint(g, MotionKind::Run, 0.1f, 5, foot).z, z1 = BonePoint(g, MotionKind::Run, 0.4f, 5, foot).z;
  EXPECT_GT(std::abs(z0 - z1), 0.2f);
  EXPECT_GT(BonePoint(g, MotionKind::Attack, 0.25f, 3, hand).y, 1.8f);
  EXPECT_NEAR(BonePoint(g, MotionKind::Attack, 2.0f, 3, hand).y, hand.y, 0.05f);  // recovered
  // An archer's attack is a shot: the bow hand comes up in front instead of a swing overhead.
  const Model& archer = lib.Get(lib.Find("archer"));
  // The kind passed is still Attack: the choice of a shot comes from the model, so callers need
  // not know which units carry bows.
  glm::vec3 bow = BonePoint(archer, MotionKind::Attack, 0.2f, 4, archer.leftHand);
  EXPECT_GT(bow.z, 0.3f);  // at rest it hangs at the side, z about 0
  EXPECT_LT(BonePoint(archer, MotionKind::Attack, 0.2f, 3, archer.rightHand).y, 1.8f);
  // Every rig keeps its bones finite in every motion, long after the clip.
  for (const Model& m : lib.Models())
    for (MotionKind k : {MotionKind::Idle, MotionKind::Run, MotionKind::Attack, MotionKind::Skill, MotionKind::Death,
                         MotionKind::Victory})
      for (float t : {0.0f, 0.3f, 5.0f, 1000.0f}) {
        // Takes the last bone of each rig, which needs a model to have at least one. The time of
        // 1000 is far beyond a clip's end, where a pose must still hold or repeat without
        // overflowing.
        glm::vec3 p = BonePoint(m, k, t, m.bones - 1, {0, 1, 0});
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << m.name;
      }
}

class WorldFrameTest : public ::testing::Test {
 protected:
  // The frame run after loading also advances time, so a test starts with its scene 1/60 s old,
  // which matters to anything that ages.
  void Load(std::function<void(World&)> build) {
    world.RegisterScene("T", std::move(build));
    world.LoadScene("T");
    world.Frame(1.0f / 60);
  }
  // Builds with the default detail, hands and shadows included. The same frame object is refilled
  // by each call, so a returned reference shows the newest build and not the one it came from.
  const WorldFrame& Build() {
    builder.Build(world, 16.0f / 9.0f, frame);
    return frame;
  }
  // Counts solid instances unless told otherwise. A faded model therefore counts as 0 here until
  // blended is passed as true.
  int Instances(const std::string& model, bool blended = false) {
    int n = 0;
    for (const WorldBatch& b : frame.batches)
      if (Library().Get(b.model).name == model && b.blended == blended) n += b.instances;
    return n;
  }
  // Where an instance's bone puts a model-space point.
  glm::vec3 Placed(const std::string& model, int instance, int bone, glm::vec3 p) {
    for (const WorldBatch& b : frame.batches)
      if (Library().Get(b.model).name == model && instance < b.instances) {
        // An instance takes stride texels: its tint first, then three per bone, which are the rows
        // of a 3x4 matrix. For instance 2 and bone 1 the row starts at firstTexel + 2 * stride +
        // 4.
        const glm::vec4* t = &frame.texels[static_cast<std::size_t>(b.firstTexel + instance * b.stride + 1 + 3 * bone)];
        glm::vec4 q(p, 1);
        return {glm::dot(t[0], q), glm::dot(t[1], q), glm::dot(t[2], q)};
      }
    // Does not stop the test: the caller goes on with an empty value, so later distance checks may
    // fail as well and this message is the one to read first.
    ADD_FAILURE() << "no instance " << instance << " of " << model;
    return {};
  }

  World world;
  WorldFrameBuilder builder{Library()};
  WorldFrame frame;
};

TEST_F(WorldFrameTest, AFullBattleIsAHandfulOfBatches) {
  Load([](World& w) {
    arena::AddCamera(w, {0, 18, -10}, {0, 0, 4});
    arena::AddVisual(w.CreateRoot("Ground"), "ground", glm::vec4(1), 35);
    for (int i = 0; i < 5; ++i) arena::AddGeneral(w, {i * 11.0f - 22, 0, 0}, arena::kAllied, "剑", "木盾", "run", 0.1f);
    for (int i = 0; i < 100; ++i) arena::AddUnit(w, i % 2 ? "bat" : "archer", {i * 0.5f - 25, 0, -4}, arena::kAllied);
    for (int i = 0; i < 100; ++i) arena::AddUnit(w, i % 3 ? "monster:melee" : "monster:ranged", {i * 0.5f - 25, 0, 15}, arena::kEnemy);
  });
  Build();
  // That makes 421: 205 units are 5 generals and two groups of 100, each general holds two hand
  // models, and each unit casts one shadow while the ground and the hands cast none.
  EXPECT_EQ(frame.instances, 1 + 205 + 10 + 205);  // ground, units, hands, shadows
  EXPECT_EQ(Instances("general"), 5);
  EXPECT_EQ(Instances("bat"), 50);
  // Every third index from 0 to 99 is ranged, which is 34 of them and leaves 66 melee.
  EXPECT_EQ(Instances("monster:ranged"), 34);
  EXPECT_EQ(Instances("hand:剑"), 5);
  EXPECT_EQ(Instances("shadow", true), 205);
  // Eight solid models: ground, general, archer, bat, the two monsters, sword and shield. The
  // shadows make the ninth.
  EXPECT_EQ(frame.batches.size(), 9u);  // one per model in play, and the shadows
  // Solid batches come before the blended ones.
  bool seenBlended = false;
  for (const WorldBatch& b : frame.batches) {
    // Blending mixes with what is already drawn, so a solid batch after a blended one would give a
    // wrong picture.
    if (seenBlended) { EXPECT_TRUE(b.blended); }
    seenBlended = seenBlended || b.blended;
  }
}

TEST_F(WorldFrameTest, TheLowPresetLeavesOutShadowsAndHandsButNoUnit) {
  Load([](World& w) {
    arena::AddCamera(w, {0, 18, -10}, {0, 0, 4});
    for (int i = 0; i < 3; ++i) arena::AddGeneral(w, {i * 4.0f - 4, 0, 0}, arena::kAllied, "剑", "木盾", "run", 0.1f);
    for (int i = 0; i < 10; ++i) arena::AddUnit(w, "monster:melee", {i * 1.0f - 5, 0, 10}, arena::kEnemy);
  });
  const GraphicsPreset low = PresetFor(GraphicsQuality::Low);
  // Calls the builder directly because the fixture's Build always uses the default detail.
  builder.Build(world, 16.0f / 9.0f, frame, WorldDetail{low.shadows, low.handModels});
  EXPECT_EQ(frame.instances, 13);
  EXPECT_EQ(Instances("general"), 3);
  EXPECT_EQ(Instances("monster:melee"), 10);
  EXPECT_EQ(Instances("hand:剑"), 0);
  EXPECT_EQ(Instances("shadow", true), 0);
  Build();
  // Rebuilding into the same frame gives 32, not 45: the 13 instances of the low build are
  // replaced, not added to.
  EXPECT_EQ(frame.instances, 13 + 6 + 13);  // with the hands and the shadows
}

TEST(GraphicsPresets, EachStepDownDrawsLessAndAutoFollowsTheRenderer) {
  const GraphicsPreset high = PresetFor(GraphicsQuality::High), medium = PresetFor(GraphicsQuality::Medium),
                       low = PresetFor(GraphicsQuality::Low);
  EXPECT_GT(high.samples, medium.samples);
  EXPECT_GT(medium.samples, low.samples);
  EXPECT_GT(high.renderScale, medium.renderScale);
  EXPECT_GT(medium.renderScale, low.renderScale);
  EXPECT_TRUE(high.shadows && high.handModels && high.floatingNumbers && high.pixelLighting);
  EXPECT_FALSE(low.shadows || low.handModels || low.floatingNumbers || low.pixelLighting);

  struct Name {
    const char* text;
    std::optional<GraphicsQuality> quality;
  } names[] = {{"low", GraphicsQuality::Low}, {"medium", GraphicsQuality::Medium}, {"high", GraphicsQuality::High},
               {"auto", std::nullopt},        {"", std::nullopt},                    {"High", std::nullopt}};
  // An empty result means no fixed quality was named. Matching is exact, so "High" with a capital
  // gives the same empty result as "auto".
  for (const Name& n : names) EXPECT_EQ(ParseQuality(n.text), n.quality) << n.text;

  struct Renderer {
    const char* name;
    bool software;
  } renderers[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"softpipe", true}, {"Google SwiftShader", true},
                   {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}};
  for (const Renderer& r : renderers) EXPECT_EQ(IsSoftwareRenderer(r.name), r.software) << r.name;

  GraphicsSettings settings;
  // With no choice made, the quality follows the renderer: High by default, Low once a software
  // renderer is reported.
  EXPECT_EQ(settings.Effective(), GraphicsQuality::High);
  settings.SetSoftwareRenderer(true);
  EXPECT_EQ(settings.Effective(), GraphicsQuality::Low);
  settings.Choose(GraphicsQuality::High);  // the player's own choice wins
  EXPECT_EQ(settings.Effective(), GraphicsQuality::High);
}

TEST_F(WorldFrameTest, OnlyShownVisibleModelsAreDrawn) {
  Node* hiddenParent = nullptr;
  Node* invisible = nullptr;
  Node* doomed = nullptr;
  Load([&](World& w) {
    arena::AddCamera(w, {0, 5, -10}, {0, 0, 0});
    arena::AddUnit(w, "general", {0, 0, 0}, arena::kAllied);
    hiddenParent = &w.CreateRoot("Holder");
    arena::AddVisual(hiddenParent->AddChild("Inside"), "general");
    // Only the parent is switched off. The child with the model stays active itself, so the
    // builder has to respect the state of its ancestors.
    hiddenParent->SetActive(false);
    invisible = &arena::AddUnit(w, "general", {1, 0, 0}, arena::kAllied);
    invisible->Get<Visual>()->visible = false;
    doomed = &arena::AddUnit(w, "general", {2, 0, 0}, arena::kAllied);
  });
  // No world frame runs between this and the build, so a destroyed unit must drop out at once. Of
  // the four generals only the plain one is left.
  world.Destroy(*doomed);
  Build();
  EXPECT_EQ(Instances("general"), 1);
  hiddenParent->SetActive(true);
  invisible->Get<Visual>()->visible = true;
  world.Frame(1.0f / 60);
  Build();
  EXPECT_EQ(Instances("general"), 3);
}

TEST_F(WorldFrameTest, NoCameraNoFrame) {
  Load([](World& w) { arena::AddUnit(w, "general", {0, 0, 0}, arena::kAllied); });
  Build();
  EXPECT_FALSE(frame.hasCamera);
  EXPECT_TRUE(frame.batches.empty());
}

TEST_F(WorldFrameTest, AFadedModelIsDrawnBlendedWithItsTint) {
  Load([](World& w) {
    arena::AddCamera(w, {0, 5, -10}, {0, 0, 0});
    arena::AddUnit(w, "general", {0, 0, 0}, {1, 0, 0, 0.5f});
  });
  Build();
  EXPECT_EQ(Instances("general"), 0);
  ASSERT_EQ(Instances("general", true), 1);
  for (const WorldBatch& b : frame.batches)
    if (Library().Get(b.model).name == "general") {
      // The first texel of an instance is its tint, compared exactly because the colour is passed
      // through unchanged.
      EXPECT_EQ(frame.texels[static_cast<std::size_t>(b.firstTexel)], glm::vec4(1, 0, 0, 0.5f));
    }
}

TEST_F(WorldFrameTest, AHandModelIsHeldInItsUnitsFistAndFollowsTheArm) {
  Node* general = nullptr;
  Load([&](World& w) {
    arena::AddCamera(w, {0, 5, -10}, {0, 0, 0});
    general = &arena::AddGeneral(w, {3, 0, 1}, arena::kAllied, "枪", "终极盾", "idle", 0, 90);
    general->Find("Hand")->position = {5, 5, 5};  // where the hand node sits does not matter
  });
  const Model& g = Library().Get(Library().Find("general"));
  Build();
  // Idle at time 0: the arms hang, so the grip is where the model's hand is, turned with the unit.
  const glm::mat4 unit = general->WorldMatrix();
  // The origin of a hand model is its grip, so placing that point through bone 0 tells where the
  // fist holds it.
  glm::vec3 spear = Placed("hand:枪", 0, 0, {0, 0, 0});
  glm::vec3 fist = glm::vec3(unit * glm::vec4(g.rightHand, 1));
  EXPECT_LT(glm::distance(spear, fist), 0.05f);
  glm::vec3 shield = Placed("hand:终极盾", 0, 0, {0, 0, 0});
  EXPECT_LT(glm::distance(shield, glm::vec3(unit * glm::vec4(g.leftHand, 1))), 0.05f);
  // Mid-swing the spear goes up with the arm; the shield stays low.
  general->Get<Visual>()->motion = "attack";
  // Set by hand with no world frame afterwards, so the build sees exactly 0.25, the moment at
  // which the pose test finds the weapon hand above 1.8. The unit stands at height 0, so the same
  // bound fits in world space.
  general->Get<Visual>()->motionTime = 0.25f;
  Build();
  EXPECT_GT(Placed("hand:枪", 0, 0, {0, 0, 0}).y, 1.8f);
  EXPECT_LT(Placed("hand:终极盾", 0, 0, {0, 0, 0}).y, 1.2f);
}

TEST_F(WorldFrameTest, EffectsPlayForASecondAndThenVanish) {
  Load([](World& w) {
    arena::AddCamera(w, {0, 5, -10}, {0, 0, 0});
    arena::AddVisual(w.CreateRoot("E"), "effect:命疗术");
  });
  Build();
  ASSERT_EQ(Instances("effect:命疗术", true), 1);
  float alphaEarly = 0;
  for (const WorldBatch& b : frame.batches)
    if (b.blended && Library().Get(b.model).name == "effect:命疗术") alphaEarly = frame.texels[static_cast<std::size_t>(b.firstTexel)].a;
  EXPECT_GT(alphaEarly, 0.5f);
  // Together with the frame run by Load this makes 62/60 s, just past the one second an effect
  // lasts, so rounding in the summed steps cannot decide the result.
  for (int i = 0; i < 61; ++i) world.Frame(1.0f / 60);
  Build();
  EXPECT_EQ(Instances("effect:命疗术", true), 0);
}

TEST_F(WorldFrameTest, InstancesSitAtTheirNodesWorldTransform) {
  Node* arrow = nullptr;
  Load([&](World& w) {
    arena::AddCamera(w, {0, 5, -10}, {0, 0, 0});
    Node& shooter = w.CreateRoot("Shooter");
    shooter.position = {4, 0, 2};
    shooter.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    arrow = &shooter.AddChild("Arrow");
    arrow->position = {0, 1.5f, 1};
    arena::AddVisual(*arrow, "arrow", glm::vec4(1), 2.0f);
  });
  Build();
  // The quarter turn takes the arrow's offset (0, 1.5, 1) to (1, 1.5, 0), which puts it at (5,
  // 1.5, 2). The tip lies 0.5 ahead in the model, doubled to 1 by the size, so x ends at 6.
  glm::vec3 tip = Placed("arrow", 0, 0, {0, 0, 0.5f});
  // The shooter faces +x, so the arrow (1 ahead of it) is at x = 5 and points along +x; size 2.
  EXPECT_NEAR(tip.x, 5 + 1.0f, kTol);
  EXPECT_NEAR(tip.y, 1.5f, kTol);
  EXPECT_NEAR(tip.z, 2, kTol);
}

}  // namespace
