#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

namespace {

std::vector<std::string>* gCalls = nullptr;

// Records every lifecycle call it gets, to check their order.
class Recorder : public Component {
  LEGIONS_COMPONENT(Recorder)
 public:
  std::string id = "r";
  void OnCreate() override { gCalls->push_back(id + ".create"); }
  void OnShow() override { gCalls->push_back(id + ".show"); }
  void OnFirstFrame() override { gCalls->push_back(id + ".first"); }
  void OnFrame(float) override { gCalls->push_back(id + ".frame"); }
  void OnHide() override { gCalls->push_back(id + ".hide"); }
  void OnDestroy() override { gCalls->push_back(id + ".destroy"); }
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  std::vector<std::string> calls;
  World world;
};

TEST_F(WorldTest, LifecycleCallsComeInOrder) {
  world.RegisterScene("A", [](World& w) {
    auto& n = w.CreateRoot("n");
    n.Add<Recorder>().id = "a";
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  world.Frame(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.create", "a.show", "a.first", "a.frame", "a.frame"}));
}

TEST_F(WorldTest, HiddenNodeIsCreatedWhenFirstShown) {
  Node* child = nullptr;
  world.RegisterScene("A", [&](World& w) {
    auto& n = w.CreateRoot("n");
    child = &n.AddChild("c");
    child->Add<Recorder>().id = "c";
    child->SetActive(false);
  });
  world.LoadScene("A");
  world.Frame(0.1f);
  EXPECT_TRUE(calls.empty());
  child->SetActive(true);
  world.Frame(0.1f);
  child->SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.create", "c.show", "c.first", "c.frame", "c.hide"}));
}

TEST_F(WorldTest, SceneChangeKeepsPersistentNodesAndDestroysTheRest) {
  world.RegisterScene("A", [](World& w) {
    auto& keep = w.CreateRoot("keep");
    keep.Add<Recorder>().id = "k";
    w.KeepAcrossScenes(keep);
    w.CreateRoot("gone").Add<Recorder>().id = "g";
  });
  world.RegisterScene("B", [](World& w) { w.CreateRoot("b"); });
  world.LoadScene("A");
  world.Frame(0.1f);
  calls.clear();
  world.LoadScene("B");  // inside no frame: at once
  EXPECT_NE(world.FindNode("keep"), nullptr);
  EXPECT_EQ(world.FindNode("gone"), nullptr);
  EXPECT_NE(world.FindNode("b"), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"g.hide", "g.destroy"}));
}

class Waiter : public Component {
  LEGIONS_COMPONENT(Waiter)
 public:
  std::vector<double> woke;
  Routine Run() {
    co_await wait(1.0f);
    woke.push_back(world().Time());
    co_await wait(0.5f);
    woke.push_back(world().Time());
  }
  void OnFirstFrame() override { StartRoutine(Run()); }
};

TEST_F(WorldTest, RoutinesResumeWhenTheirTimeHasPassed) {
  Waiter* w = nullptr;
  world.RegisterScene("A", [&](World& wd) { w = &wd.CreateRoot("n").Add<Waiter>(); });
  world.LoadScene("A");
  for (int i = 0; i < 20; ++i) world.Frame(0.1f);
  ASSERT_EQ(w->woke.size(), 2u);
  EXPECT_NEAR(w->woke[0], 1.1, 1e-6);  // started at 0.1
  EXPECT_NEAR(w->woke[1], 1.6, 1e-6);
}

TEST_F(WorldTest, DelayedDestroyWaitsAndDestroyedNodesGetNoCalls) {
  Node* n = nullptr;
  world.RegisterScene("A", [&](World& w) {
    n = &w.CreateRoot("n");
    n->Add<Recorder>().id = "n";
  });
  world.LoadScene("A");
  world.Destroy(*n, 0.25f);
  world.Frame(0.1f);
  world.Frame(0.1f);
  EXPECT_NE(world.FindNode("n"), nullptr);
  world.Frame(0.1f);
  EXPECT_EQ(world.FindNode("n"), nullptr);
  EXPECT_EQ(calls.back(), "n.destroy");
}

TEST_F(WorldTest, TemplatesBuildFreshTreesNamedAsTheTemplate) {
  world.RegisterTemplate("Row", [](Node& root) { root.AddChild("Text"); });
  world.RegisterScene("A", [](World& w) { w.CreateRoot("list"); });
  world.LoadScene("A");
  Node* list = world.FindNode("list");
  Node& a = world.Spawn("Row", list);
  world.Spawn("Row", list);
  EXPECT_EQ(a.name, "Row");
  EXPECT_EQ(list->children().size(), 2u);
  EXPECT_NE(world.FindNode("list/Row/Text"), nullptr);
  EXPECT_TRUE(a.Live());
}

}  // namespace
