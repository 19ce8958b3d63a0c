// Node transforms through parents and the rotation helpers.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace {

constexpr float kTol = 1e-4f;

void ExpectNear(glm::vec3 a, glm::vec3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

TEST(LookRotation, ForwardIsTheGivenDirectionAndUpStaysUpright) {
  const glm::vec3 cases[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-3, 0, 4}, {0, -18, 10}, {0, -1, 0}, {0, 1, 0}};
  for (glm::vec3 f : cases) {
    SCOPED_TRACE(testing::Message() << f.x << "," << f.y << "," << f.z);
    glm::quat q = Transform::LookRotation(f);
    ExpectNear(Transform::Forward(q), glm::normalize(f));
    // A proper rotation (no mirror), and the up is never upside down.
    ExpectNear(glm::cross(Transform::Up(q), Transform::Forward(q)), Transform::Right(q));
    EXPECT_GE(Transform::Up(q).y, -kTol);
    EXPECT_NEAR(Transform::Right(q).y, 0.0f, kTol);
  }
}

TEST(LookRotation, TurnsLikeAYawAndIgnoresALengthOrAZeroForward) {
  glm::quat q = Transform::LookRotation({5, 0, 0});
  EXPECT_LT(Transform::Angle(q, Yaw(90)), 1e-2f);
  ExpectNear(Transform::Right(q), {0, 0, -1});
  EXPECT_EQ(Transform::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST(Slerp, GoesTheShortWayAndClampsT) {
  glm::quat a = Yaw(0), b = Yaw(90);
  EXPECT_LT(Transform::Angle(Transform::Slerp(a, b, 0.5f), Yaw(45)), 1e-2f);
  // -b is the same rotation as b: the halfway point must not swing round the long way.
  EXPECT_LT(Transform::Angle(Transform::Slerp(a, -b, 0.5f), Yaw(45)), 1e-2f);
  EXPECT_LT(Transform::Angle(Transform::Slerp(a, b, 2.0f), b), 1e-2f);
  EXPECT_LT(Transform::Angle(Transform::Slerp(a, b, -1.0f), a), 1e-2f);
}

TEST(RotateTowards, StepsByAtMostTheLimitAndLandsExactly) {
  struct Case {
    float target, step, expected;
  } cases[] = {
      {90, 30, 30},     // a limited step
      {90, 120, 90},    // closer than the step: exactly the target
      {-60, 25, -25},   // the other way round
      {200, 10, -10},   // 200 degrees one way is 160 the other: the short way
      {90, -30, -30},   // negative: away from the target
      {90, -500, -90},  // but never beyond the opposite rotation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " by " << c.step);
    glm::quat r = Transform::RotateTowards(Yaw(0), Yaw(c.target), c.step);
    EXPECT_LT(Transform::Angle(r, Yaw(c.expected)), 1e-2f);
  }
  EXPECT_EQ(Transform::RotateTowards(Yaw(0), Yaw(90), 1000), Yaw(90));
}

class NodeTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = &world.CreateRoot("Parent");
    parent->position = {10, 0, 0};
    parent->rotation = Yaw(90);  // +z -> +x, +x -> -z
    parent->scale = glm::vec3(2);
    child = &parent->AddChild("Child");
    child->position = {1, 0, 0};
    grandchild = &child->AddChild("Grandchild");
    grandchild->position = {0, 0, 1};
  }
  World world;
  Node* parent = nullptr;
  Node* child = nullptr;
  Node* grandchild = nullptr;
};

TEST_F(NodeTransformTest, WorldPositionAndRotationComeThroughEveryParent) {
  ExpectNear(parent->WorldPosition(), {10, 0, 0});
  ExpectNear(child->WorldPosition(), {10, 0, -2});
  ExpectNear(grandchild->WorldPosition(), {12, 0, -2});
  child->rotation = Yaw(90);
  // The grandchild's +z is now the child's +x, which the parent turns to -z.
  ExpectNear(grandchild->WorldPosition(), {10, 0, -4});
  EXPECT_LT(Transform::Angle(grandchild->WorldRotation(), Yaw(180)), 1e-2f);
  ExpectNear(grandchild->TransformDirection({0, 0, 1}), {0, 0, -1});
}

TEST_F(NodeTransformTest, SettingWorldValuesMovesOnlyTheNode) {
  grandchild->SetWorldPosition({3, 4, 5});
  ExpectNear(grandchild->WorldPosition(), {3, 4, 5});
  ExpectNear(parent->WorldPosition(), {10, 0, 0});
  ExpectNear(child->WorldPosition(), {10, 0, -2});

  glm::quat want = Transform::LookRotation({1, -1, 2});
  grandchild->SetWorldRotation(want);
  EXPECT_LT(Transform::Angle(grandchild->WorldRotation(), want), 1e-2f);

  Node& root = world.CreateRoot("Root");
  root.SetWorldPosition({1, 2, 3});
  ExpectNear(root.position, {1, 2, 3});
}

TEST_F(NodeTransformTest, PointsGoIntoWorldSpaceAndBack) {
  glm::vec3 local{0.5f, -1, 3};
  glm::vec3 w = child->TransformPoint(local);
  ExpectNear(w, glm::vec3(child->WorldMatrix() * glm::vec4(local, 1)));
  ExpectNear(child->InverseTransformPoint(w), local);
  // A child's world position is its parent's TransformPoint of its local position.
  ExpectNear(parent->TransformPoint(child->position), child->WorldPosition());
}

TEST_F(NodeTransformTest, TranslateMovesAlongTheNodesOwnAxes) {
  Node& n = world.CreateRoot("Mover");
  n.rotation = Yaw(90);
  n.Translate({0, 1, 2});  // up 1, forward 2 = world +x
  ExpectNear(n.position, {2, 1, 0});
}

// Units hang under group nodes at the origin, unturned: their world positions must come out
// to the bit as the walk through the parents' matrices gives them, or seeded fights would
// drift. A -0 anywhere (a position, a quaternion's part) is where a shortcut would slip.
TEST(NodeUnderParentsAtRest, WorldPositionsAreTheMatrixWalksToTheBit) {
  auto bits = [](glm::vec3 v) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                                        std::bit_cast<std::uint32_t>(v.z)};
  };
  struct Parents {
    const char* what;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale{1.0f};
  };
  const Parents parents[] = {
      {"at rest", glm::vec3(0.0f), glm::quat(1, 0, 0, 0)},
      {"at -0", glm::vec3(-0.0f, 0.0f, -0.0f), glm::quat(1, 0, 0, 0)},
      {"a -0 in the quaternion", glm::vec3(0.0f), glm::quat(1, -0.0f, 0, -0.0f)},
      {"moved", glm::vec3(0.25f, 0, -3), glm::quat(1, 0, 0, 0)},
      {"turned", glm::vec3(0.0f), glm::quat(0, 0, 1, 0)},
      {"scaled along z", glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1, 1, 2)},
  };
  const glm::vec3 locals[] = {{0, 0, 0}, {-0.0f, 0.0f, -0.0f}, {-0.0f, 1.5f, -3.25f}, {1e-30f, -7, 123456.7f}};
  for (const Parents& p : parents) {
    World world;
    Node& group = world.CreateRoot("Group");
    group.position = p.position;
    group.rotation = p.rotation;
    group.scale = p.scale;
    Node& side = group.AddChild("Side");
    side.position = p.position;
    Node& unit = side.AddChild("Unit");
    for (const glm::vec3& local : locals) {
      SCOPED_TRACE(testing::Message() << p.what << ", at " << local.x << " " << local.y << " " << local.z);
      unit.position = local;
      // The walk multiplied out here, so that a slip in what counts as at rest cannot reach it.
      const glm::mat4 walk = group.LocalMatrix() * side.LocalMatrix();
      EXPECT_EQ(bits(glm::vec3(side.WorldMatrix() * glm::vec4(local, 1.0f))), bits(glm::vec3(walk * glm::vec4(local, 1.0f))));
      EXPECT_EQ(bits(unit.WorldPosition()), bits(glm::vec3(walk * glm::vec4(local, 1.0f))));
      unit.SetWorldPosition(local);
      EXPECT_EQ(bits(unit.position), bits(glm::vec3(glm::inverse(walk) * glm::vec4(local, 1.0f))));
    }
  }
}

}  // namespace
