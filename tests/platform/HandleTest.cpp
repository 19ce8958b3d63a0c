/*
 * Checks when a handle to a node or component stops reaching its object: on a destroy request,
 * when a delayed one falls due, with a parent, or on a scene change. The fixture gives each of its
 * tests a fresh World with an empty scene loaded. Tests take handles from live objects, destroy
 * through the world and run frames to let the memory go. The last test reads handles kept in
 * component fields through the script harness, which finds them by way of Reflect.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/World.h"
#include "support/Harness.h"

namespace {

class Unit : public Component {
  LEGIONS_COMPONENT(Unit)
 public:
  int hp = 10;
};

// Two levels below Component, so a handle can be converted to its direct base and to the root one.
class Bow : public Unit {
  LEGIONS_COMPONENT(Bow)
};

// Reads a handle of itself, and of another object, from its OnDestroy.
class Watcher : public Component {
  LEGIONS_COMPONENT(Watcher)
 public:
  Handle<Node> other;
  bool selfEmptyInDestroy = false;
  bool otherEmptyInDestroy = false;
  // What the handles say during the callback is stored in flags, because the test can look only
  // after Destroy has returned.
  void OnDestroy() override {
    selfEmptyInDestroy = !MakeHandle(*this);
    otherEmptyInDestroy = !other;
  }
};

class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("A", [](World&) {});
    world.RegisterScene("B", [](World&) {});
    world.LoadScene("A");
  }
  World world;
};

TEST_F(HandleTest, ReadsTheObjectUntilTheDestroyRequestThenEmptyForGood) {
  Node& n = world.CreateRoot("unit");
  Unit& u = n.Add<Unit>();
  Handle<Node> hn = n.Handle();
  Handle<Unit> hu = MakeHandle(u);
  EXPECT_EQ(hn.Get(), &n);
  EXPECT_EQ(hu.Get(), &u);
  EXPECT_EQ(hu->hp, 10);
  ASSERT_TRUE(hn);

  world.Frame(0.1f);
  world.Destroy(n);
  // Empty at the request, although the memory goes only at the end of the frame.
  EXPECT_FALSE(hn);
  EXPECT_FALSE(hu);
  world.Frame(0.1f);
  EXPECT_EQ(hn.Get(), nullptr);
  EXPECT_EQ(hu.Get(), nullptr);
}

TEST_F(HandleTest, ANewObjectInTheFreedSlotIsNotReachedByAnOldHandle) {
  std::vector<Handle<Node>> old;
  // The frame after each destroy frees the slots of the node and its Unit, so the next round can
  // take them over. Without it the objects would still be waiting to be freed.
  for (int i = 0; i < 50; ++i) {
    Node& n = world.CreateRoot("n" + std::to_string(i));
    n.Add<Unit>();
    old.push_back(n.Handle());
    world.Destroy(n);
    world.Frame(0.1f);
  }
  Node& fresh = world.CreateRoot("fresh");
  Handle<Node> h = fresh.Handle();
  for (auto& o : old) {
    EXPECT_FALSE(o);
    // Equality has to tell the two apart as well, even where the new node sits in the very slot
    // the old handle names.
    EXPECT_FALSE(o == h);
  }
  EXPECT_EQ(h.Get(), &fresh);
  // Freed slots are reused, not piled up.
  EXPECT_LT(world.Handles().SlotsInUse(), 10u);
}

TEST_F(HandleTest, ChildrenAndTheirComponentsGoWithTheirParent) {
  Node& parent = world.CreateRoot("p");
  Node& child = parent.AddChild("c");
  Node& grandchild = child.AddChild("g");
  Handle<Unit> deep = MakeHandle(grandchild.Add<Unit>());
  Handle<Node> hc = child.Handle();
  // No frame runs before the checks: the request itself must reach two levels down and empty the
  // grandchild's component handle.
  world.Destroy(parent);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(deep);
}

TEST_F(HandleTest, InOnDestroyTheObjectsBeingDestroyedReadEmpty) {
  Node& a = world.CreateRoot("a");
  Node& b = world.CreateRoot("b");
  Watcher& w = a.Add<Watcher>();
  w.other = b.Handle();
  Handle<Watcher> hw = MakeHandle(w);
  // b goes first, so its handle is already empty when destroying a runs the watcher's OnDestroy.
  world.Destroy(b);
  world.Destroy(a);
  EXPECT_FALSE(hw);
  // w can still be read here: OnDestroy ran inside the Destroy call, but the memory stays until
  // the end of a frame, and none has run.
  EXPECT_TRUE(w.selfEmptyInDestroy);
  EXPECT_TRUE(w.otherEmptyInDestroy);
}

TEST_F(HandleTest, DelayedDestroyKeepsTheHandleUntilDue) {
  Node& n = world.CreateRoot("corpse");
  Handle<Node> h = n.Handle();
  world.Frame(0.1f);
  world.Destroy(n, 1.5f);
  for (int i = 0; i < 14; ++i) world.Frame(0.1f);  // 1.4 s
  EXPECT_TRUE(h);
  // The fifteenth frame brings the total to 1.5 s, when the destroy falls due.
  world.Frame(0.1f);
  EXPECT_FALSE(h);
}

TEST_F(HandleTest, ASceneChangeEmptiesTheHandlesOfItsNodes) {
  Node& n = world.CreateRoot("n");
  Node& kept = world.CreateRoot("kept");
  world.KeepAcrossScenes(kept);
  Handle<Node> h = n.Handle(), hk = kept.Handle();
  world.Destroy(n, 5.0f);  // still queued when the scene goes
  world.LoadScene("B");
  EXPECT_FALSE(h);
  EXPECT_TRUE(hk);
  // 60 frames make 6 s, past the 5 s of the queued destroy, so a request left over from the old
  // scene would come due in this loop.
  for (int i = 0; i < 60; ++i) world.Frame(0.1f);
  EXPECT_TRUE(hk);
}

TEST_F(HandleTest, ConvertsToABaseComparesAndHashes) {
  Node& n = world.CreateRoot("n");
  Bow& bow = n.Add<Bow>();
  Handle<Bow> hb = MakeHandle(bow);
  Handle<Unit> hu = hb;
  Handle<Component> hc = hb;
  EXPECT_EQ(hu.Get(), &bow);
  // The addresses are compared after a cast to Component, since a base part need not start where
  // the whole object does.
  EXPECT_EQ(hc.Get(), static_cast<Component*>(&bow));
  // A handle made through a base reference equals one converted from the derived type: what counts
  // is the object, not the type it was reached by.
  EXPECT_TRUE(hu == MakeHandle(static_cast<Unit&>(bow)));

  Handle<Unit> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_TRUE(empty == Handle<Unit>());
  EXPECT_FALSE(empty == hu);

  std::unordered_set<Handle<Unit>> set{hu, hu, empty};
  // The repeated hu folds into one entry and the empty handle is the other, so hashing agrees with
  // equality.
  EXPECT_EQ(set.size(), 2u);

  // A component never attached has no handle.
  Unit loose;
  EXPECT_FALSE(MakeHandle(loose));
  hu.Reset();
  EXPECT_FALSE(hu);
}

TEST_F(HandleTest, TheTableAnswersForRawAddressesOfLiveObjectsOnly) {
  Node& n = world.CreateRoot("n");
  Unit& u = n.Add<Unit>();
  EXPECT_TRUE(world.Handles().Holds(&n));
  EXPECT_TRUE(world.Handles().Holds(&u));
  world.Destroy(n);
  EXPECT_FALSE(world.Handles().Holds(&n));
  EXPECT_FALSE(world.Handles().Holds(&u));
  EXPECT_FALSE(world.Handles().Holds(nullptr));
}

// Keeps handles in fields, as the battle keeps its units and targets.
class Keeper : public Component {
  LEGIONS_COMPONENT(Keeper)
 public:
  Handle<Node> target;
  Handle<Unit> unit;
  std::vector<Handle<Node>> list;
  // The names given here are the steps scripts use in a path, as in "Keeper.list[1].name".
  void Reflect(Fields& f) override { f("target", target)("unit", unit)("list", list); }
};

TEST(HandleFields, ScriptsReadThemAndSeeAGoneObjectAsAnEmptyEntry) {
  HarnessOptions o;
  o.firstScene = "Keep";
  o.registerScenes = [](GameApp& app) {
    app.world().RegisterScene("Keep", [](World& w) {
      Node& a = w.CreateRoot("A");
      Node& b = w.CreateRoot("B");
      Keeper& k = w.CreateRoot("Keeper").Add<Keeper>();
      k.target = a.Handle();
      k.unit = MakeHandle(b.Add<Unit>());
      k.list = {a.Handle(), b.Handle()};
    });
  };
  GameHarness h(o);
  EXPECT_EQ(h.value("Keeper.target.name"), "A");
  EXPECT_EQ(h.value("Keeper.unit.name"), "B");  // the component's node
  EXPECT_EQ(h.value("Keeper.list[1].name"), "B");
  EXPECT_EQ(h.value("Keeper.list.length"), "2");
  h.world().Destroy(*h.world().FindNode("A"));
  h.frames(1);
  EXPECT_EQ(h.value("Keeper.target"), "null");
  // The destroyed node keeps its place in the list as null, so B is still found at index 1.
  EXPECT_EQ(h.value("Keeper.list[0]"), "null");
  EXPECT_EQ(h.value("Keeper.list[1].name"), "B");
}

}  // namespace
