#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// Records the contacts its node is told of.
class ContactLog : public Component {
  LEGIONS_COMPONENT(ContactLog)
 public:
  std::vector<std::string>* log = nullptr;
  bool destroySelf = false;
  std::function<void()> then;  // run after each contact
  void OnContact(Node& other) override {
    log->push_back(node().name + ">" + other.name);
    if (destroySelf) world().Destroy(node());
    if (then) then();
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("Arena", [](World& w) { PhysicsWorld::Install(w); });
    world.RegisterScene("Other", [](World&) {});
    world.LoadScene("Arena");
    world.Frame(1.0f / 60);
  }
  BoxCollider& Box(const std::string& name, glm::vec3 at, int layer = 0, glm::vec3 size = glm::vec3(1.0f)) {
    Node& n = world.CreateRoot(name);
    n.position = at;
    n.layer = layer;
    auto& c = n.Add<BoxCollider>();
    c.size = size;
    n.Add<ContactLog>().log = &contacts;
    return c;
  }
  std::vector<std::string> Names(const std::vector<BoxCollider*>& found) {
    std::vector<std::string> out;
    for (auto* c : found) out.push_back(c->node().name);
    return out;
  }
  PhysicsWorld& Physics() { return *world.Service<PhysicsWorld>(); }
  World world;
  std::vector<std::string> contacts;
};

using Strings = std::vector<std::string>;

TEST_F(PhysicsTest, OverlapSphereListsCollidersInCreationOrderWhateverTheirCells) {
  Box("east", {9, 0, 0});
  Box("origin", {0, 0, 0});
  Box("west", {-9, 0, 1});
  Box("north", {0, 0, 9});
  EXPECT_EQ(Names(Physics().OverlapSphere({0, 0, 0}, 10.0f)), (Strings{"east", "origin", "west", "north"}));
  EXPECT_EQ(Names(Physics().OverlapSphere({-9, 0, 0}, 1.0f)), (Strings{"west"}));
}

TEST_F(PhysicsTest, OverlapSphereHonoursMasksFlagsAndShape) {
  auto& onLayer3 = Box("layer3", {0, 0, 0}, 3);
  Box("layer5", {0, 0, 0}, 5);
  auto& disabled = Box("disabled", {0, 0, 0});
  disabled.enabled = false;
  auto& trigger = Box("trigger", {0, 0, 0});
  trigger.isTrigger = true;
  auto& hidden = Box("hidden", {0, 0, 0});
  hidden.node().SetActive(false);
  (void)onLayer3;

  struct Case {
    const char* what;
    glm::vec3 center;
    float radius;
    std::uint32_t mask;
    bool triggers;
    Strings expected;
  };
  const Case cases[] = {
      {"every layer", {0, 0, 0}, 0.1f, PhysicsWorld::kAllLayers, true, {"layer3", "layer5", "trigger"}},
      {"layer 5 only", {0, 0, 0}, 0.1f, 1u << 5, true, {"layer5"}},
      {"layers 0 and 3", {0, 0, 0}, 0.1f, (1u << 0) | (1u << 3), true, {"layer3", "trigger"}},
      {"without triggers", {0, 0, 0}, 0.1f, PhysicsWorld::kAllLayers, false, {"layer3", "layer5"}},
      {"sphere just touching the face", {1.5f, 0, 0}, 1.0f, 1u << 3, true, {"layer3"}},
      {"sphere just short of the face", {1.51f, 0, 0}, 1.0f, 1u << 3, true, {}},
      // Beyond the corner on the diagonal: the box's corner is at distance sqrt(0.5) from its centre.
      {"past the corner", {1.2f, 0, 1.2f}, 0.95f, 1u << 3, true, {}},
      {"at the corner", {1.2f, 0, 1.2f}, 1.0f, 1u << 3, true, {"layer3"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Names(Physics().OverlapSphere(c.center, c.radius, c.mask, c.triggers)), c.expected) << c.what;
}

TEST_F(PhysicsTest, BoxesTurnScaleAndFollowTheirParents) {
  auto& turned = Box("turned", {0, 0, 0}, 0, {4, 1, 0.2f});
  // A 4-long thin box turned a quarter round lies along z.
  turned.node().rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  EXPECT_EQ(Names(Physics().OverlapSphere({0, 0, 1.8f}, 0.1f)), (Strings{"turned"}));
  EXPECT_TRUE(Physics().OverlapSphere({1.8f, 0, 0}, 0.1f).empty());

  Node& parent = world.CreateRoot("parent");
  parent.position = {10, 0, 0};
  parent.scale = glm::vec3(2.0f);
  Node& child = parent.AddChild("child");
  child.position = {1, 0, 0};  // 2 world units out, in the parent's scale
  child.Add<BoxCollider>().center = {0, 0, 0};
  EXPECT_EQ(Names(Physics().OverlapSphere({12.9f, 0, 0}, 0.01f)), (Strings{"child"}));  // half extent 1 after scaling
}

TEST_F(PhysicsTest, ColliderMovedSinceTheGridRefreshIsStillFound) {
  auto& mover = Box("mover", {0, 0, 0});
  EXPECT_EQ(Physics().OverlapSphere({0, 0, 0}, 0.5f).size(), 1u);  // refreshes the grid for this frame
  mover.node().position = {1.9f, 0, 0};                          // into the next cell, same frame
  EXPECT_EQ(Names(Physics().OverlapSphere({1.9f, 0, 0}, 0.1f)), (Strings{"mover"}));
  EXPECT_TRUE(Physics().OverlapSphere({0, 0, 0}, 0.3f).empty());
}

TEST_F(PhysicsTest, BoxesFollowEveryChangeOfTheirShapeAndOfEachParent) {
  // A box that stood still is remembered between refreshes; any change must show.
  Node& parent = world.CreateRoot("parent");
  Node& holder = parent.AddChild("holder");
  Node& unit = holder.AddChild("unit");
  unit.position = {0.6f, 0, 0};  // the box reaches 0.1..1.1 in x
  auto& box = unit.Add<BoxCollider>();
  struct Case {
    const char* what;
    std::function<void()> change, undo;
    glm::vec3 gone, now;  // inside the box only before the change / also after it
  };
  const Case cases[] = {
      {"parent moved", [&] { parent.position = {3, 0, 0}; }, [&] { parent.position = {}; }, {0.6f, 0, 0}, {3.6f, 0, 0}},
      {"holder turned", [&] { holder.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)); },
       [&] { holder.rotation = glm::quat(1, 0, 0, 0); }, {0.6f, 0, 0}, {0, 0, -0.6f}},
      {"holder scaled", [&] { holder.scale = glm::vec3(0.1f); }, [&] { holder.scale = glm::vec3(1.0f); }, {0.6f, 0, 0},
       {0.06f, 0, 0}},
      {"centre moved", [&] { box.center = {0, 0, 1.5f}; }, [&] { box.center = {}; }, {0.6f, 0, 0}, {0.6f, 0, 1.5f}},
      {"size changed", [&] { box.size = {1, 1, 0.2f}; }, [&] { box.size = glm::vec3(1.0f); }, {0.6f, 0, 0.3f},
       {0.6f, 0, 0}},
  };
  for (const auto& c : cases) {
    world.Frame(1.0f / 60);
    EXPECT_EQ(Names(Physics().OverlapSphere(c.gone, 0.01f)), (Strings{"unit"})) << c.what << ": before";
    c.change();
    world.Frame(1.0f / 60);
    EXPECT_TRUE(Physics().OverlapSphere(c.gone, 0.01f).empty()) << c.what;
    EXPECT_EQ(Names(Physics().OverlapSphere(c.now, 0.01f)), (Strings{"unit"})) << c.what;
    c.undo();
  }
}

TEST_F(PhysicsTest, CollidersFarApartAreFoundAndTouchedAsNearOnes) {
  // Spread wider than the grid holds in one array: the queries walk the colliders instead.
  Box("near", {0, 0, 0});
  Box("far", {200000, 0, -200000});
  EXPECT_EQ(Names(Physics().OverlapSphere({200000, 0, -200000}, 0.5f)), (Strings{"far"}));
  EXPECT_EQ(Names(Physics().OverlapSphere({0, 0, 0}, 0.5f)), (Strings{"near"}));
  auto& arrow = Box("arrow", {199998, 0, -200000}, 0, {0.2f, 0.2f, 0.6f});
  arrow.contactSource = true;
  world.Frame(1.0f / 60);
  EXPECT_TRUE(contacts.empty());
  arrow.node().position = {199999.5f, 0, -200000};
  world.Frame(1.0f / 60);
  EXPECT_EQ(contacts, (Strings{"arrow>far", "far>arrow"}));
}

TEST_F(PhysicsTest, DestroyedColliderLeavesQueriesAndKeepsTheOrderOfTheRest) {
  Box("a", {0, 0, 0});
  auto& b = Box("b", {0, 0, 0});
  Box("c", {0, 0, 0});
  world.Destroy(b.node());
  world.Frame(1.0f / 60);
  Box("d", {0, 0, 0});
  EXPECT_EQ(Names(Physics().OverlapSphere({0, 0, 0}, 1.0f)), (Strings{"a", "c", "d"}));
  EXPECT_EQ(Physics().ColliderCount(), 3u);
}

TEST_F(PhysicsTest, ContactSourceReportsEachEntryOnceToBothNodes) {
  Box("target", {0, 0, 0});
  auto& arrow = Box("arrow", {-3, 0, 0}, 0, {0.2f, 0.2f, 0.6f});
  arrow.contactSource = true;
  Strings expected;
  for (float x : {-2.0f, -0.5f, 0.0f, 0.5f, 3.0f, 0.0f}) {  // in, stays in, out, in again
    arrow.node().position.x = x;
    world.Frame(1.0f / 60);
  }
  EXPECT_EQ(contacts, (Strings{"arrow>target", "target>arrow", "arrow>target", "target>arrow"}));
}

TEST_F(PhysicsTest, ContactMaskSkipsOtherLayersAndADisabledTarget) {
  Box("friend", {0, 0, 0}, 1);
  auto& foe = Box("foe", {0, 0, 0}, 2);
  auto& off = Box("off", {0, 0, 0}, 2);
  off.enabled = false;
  auto& arrow = Box("arrow", {0, 0, 0}, 1);
  arrow.contactSource = true;
  arrow.contactMask = 1u << 2;
  (void)foe;
  world.Frame(1.0f / 60);
  EXPECT_EQ(contacts, (Strings{"arrow>foe", "foe>arrow"}));
}

TEST_F(PhysicsTest, ArrowDestroyingItselfOnContactHitsOnlyTheFirstTarget) {
  Box("first", {0, 0, 0});
  Box("second", {0, 0, 0.2f});
  auto& arrow = Box("arrow", {0, 0, 0});
  arrow.contactSource = true;
  arrow.node().Get<ContactLog>()->destroySelf = true;
  world.Frame(1.0f / 60);
  world.Frame(1.0f / 60);
  // The target it hit is still told; the second target never is.
  EXPECT_EQ(contacts, (Strings{"arrow>first", "first>arrow"}));
  EXPECT_EQ(Names(Physics().OverlapSphere({0, 0, 0}, 1.0f)), (Strings{"first", "second"}));
}

TEST_F(PhysicsTest, AContactCallThatMovesABoxIsSeenBySourcesCheckedAfterIt) {
  // The first arrow's hit moves the target; the second arrow, checked later in the same step,
  // meets the target where it is now, not where the step found it.
  struct Case {
    const char* what;
    glm::vec3 to;     // where the first hit moves the target
    Strings expected;
  };
  const Case cases[] = {
      {"moved onto the second arrow", {0.9f, 0, 0}, {"first>target", "target>first", "second>target", "target>second"}},
      {"moved away from both", {0, 0, 1.5f}, {"first>target", "target>first"}},
  };
  for (const Case& c : cases) {
    contacts.clear();
    auto& target = Box("target", {0, 0, 0});
    auto& first = Box("first", {0, 0, 0}, 0, {0.2f, 0.2f, 0.2f});
    // Clear of the target where it starts unless the case moves it there; in the same cell.
    auto& second = Box("second", c.to.x > 0 ? glm::vec3(0.9f, 0, 0) : glm::vec3(0.45f, 0, 0), 0, {0.2f, 0.2f, 0.2f});
    first.contactSource = second.contactSource = true;
    first.node().Get<ContactLog>()->then = [&target, to = c.to] { target.node().position = to; };
    world.Frame(1.0f / 60);
    EXPECT_EQ(contacts, c.expected) << c.what;
    for (BoxCollider* b : {&target, &first, &second}) world.Destroy(b->node());
    world.Frame(1.0f / 60);
  }
}

TEST_F(PhysicsTest, AStepCellsOnlyWhatItsSourcesTouchAndQueriesStillFindEveryLayer) {
  // The arrow flies on a layer of its own and reacts to layer 2 only; the step refreshes the
  // grid with layer 2 alone. A wanderer on layer 5, which nothing reacts to, crosses cells
  // between frames: queries after each step still find it where it is, and the arrow, whose
  // box the grid never holds, still meets both targets in turn.
  Box("near", {0, 0, 0}, 2);
  Box("far", {6, 0, 0}, 2);
  auto& wanderer = Box("wanderer", {0, 0, 4}, 5);
  auto& arrow = Box("arrow", {-3, 0, 0}, 7, {0.2f, 0.2f, 0.6f});
  arrow.contactSource = true;
  arrow.contactMask = 1u << 2;
  for (int i = 0; i <= 9; ++i) {
    arrow.node().position.x = -3.0f + static_cast<float>(i);
    wanderer.node().position.x = 3.0f * static_cast<float>(i);
    world.Frame(1.0f / 60);
    EXPECT_EQ(Names(Physics().OverlapSphere(wanderer.node().position, 0.1f, 1u << 5)), (Strings{"wanderer"})) << i;
    EXPECT_EQ(Names(Physics().OverlapSphere(arrow.node().position, 0.05f, 1u << 7)), (Strings{"arrow"})) << i;
  }
  EXPECT_EQ(contacts, (Strings{"arrow>near", "near>arrow", "arrow>far", "far>arrow"}));
}

TEST_F(PhysicsTest, PhysicsGoesWithItsSceneAndANewSceneStartsEmpty) {
  Box("old", {0, 0, 0});
  world.LoadScene("Other");
  EXPECT_EQ(world.Service<PhysicsWorld>(), nullptr);
  world.Frame(1.0f / 60);
  world.LoadScene("Arena");
  world.Frame(1.0f / 60);
  ASSERT_NE(world.Service<PhysicsWorld>(), nullptr);
  EXPECT_TRUE(Physics().OverlapSphere({0, 0, 0}, 5.0f).empty());
  auto& arrow = Box("arrow", {0, 0, 0});
  arrow.contactSource = true;
  Box("new", {0, 0, 0});
  world.Frame(1.0f / 60);  // the step still runs, once, for the new scene
  EXPECT_EQ(contacts, (Strings{"arrow>new", "new>arrow"}));
}

}  // namespace
