// Small scenes for testing the automation driver: every kind of widget it addresses, a
// component with plain fields, and a second scene to switch to.
#pragma once

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/core/Random.h"
#include "platform/ui/Widgets.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace testscenes {

// Records what the driver did to the scene.
class Probe : public Component {
  LEGIONS_COMPONENT(Probe)
 public:
  int count = 0;
  float speed = 1.5f;
  bool flag = false;
  std::string title = "标题";
  // Starts empty, so the driver also meets an optional without a value.
  std::optional<std::string> note;
  int roll = 0;
  int keyD = 0;
  int frames = 0;
  float time = 0;
  std::string typed;
  int endEdits = 0;
  // Stays at -1 until the slider's listener runs, which tells "never moved" from a slide to 0.
  float slid = -1;
  int toggleChanges = 0;

  // The widget pointers don't own anything; BuildProbeScene fills them for the Probe on the
  // canvas, while the one on "Second" keeps them null and its lists empty.
  Button* btCount = nullptr;
  Button* btHidden = nullptr;
  Button* btCovered = nullptr;
  Button* btDisabled = nullptr;
  Button* btRoll = nullptr;
  Text* textTitle = nullptr;
  std::vector<Toggle*> listToggle;
  Slider* slider = nullptr;
  InputField* inputName = nullptr;
  std::vector<Node*> listItem;  // the last entry is empty

  void OnFrame(float dt) override {
    ++frames;
    time += dt;
    if (world().input().GetKeyDown('D')) ++keyD;
  }
  // The strings are the names under which the driver reaches the fields, so renaming one here
  // breaks the paths used in tests.
  void Reflect(Fields& f) override {
    f("count", count)("speed", speed)("flag", flag)("title", title)("note", note)("roll", roll)("keyD", keyD)(
        "frames", frames)("time", time)("typed", typed)("endEdits", endEdits)("slid", slid)(
        "toggleChanges", toggleChanges)("btCount", btCount)("btHidden", btHidden)("btCovered", btCovered)(
        "btDisabled", btDisabled)("btRoll", btRoll)("textTitle", textTitle)("listToggle", listToggle)(
        "slider", slider)("inputName", inputName)("listItem", listItem);
  }
};

// Counts the first frames it gets, to tell when a scene has started.
class Marker : public Component {
  LEGIONS_COMPONENT(Marker)
 public:
  int firstFrames = 0;
  void OnFirstFrame() override { ++firstFrames; }
  void Reflect(Fields& f) override { f("firstFrames", firstFrames); }
};

// Anchor and pivot both sit at {0, 0}, so x and y are plain offsets from the same corner of the
// parent, and a test can work out where a widget lies from the numbers alone.
inline Node& Box(Node& parent, const std::string& name, float x, float y, float w = 200, float h = 60) {
  Node& n = parent.AddChild(name);
  auto& r = n.Add<Rect>();
  r.anchor = {0, 0};
  r.pivot = {0, 0};
  r.position = {x, y};
  r.size = {w, h};
  return n;
}

// The text goes on a child named "Text" stretched over its parent, which is why paths to a label
// end in "/Text".
inline void Label(Node& n, const std::string& text) {
  Node& t = n.AddChild("Text");
  t.Add<Rect>().stretch = true;
  t.Add<Text>().text = text;
}

inline Button& MakeButton(Node& parent, const std::string& name, float x, float y, const std::string& label) {
  Node& n = Box(parent, name, x, y);
  n.Add<Image>().color = {0.2f, 0.4f, 0.6f, 1};
  Label(n, label);
  return n.Add<Button>();
}

// Builds two roots, each with a Probe. The listeners capture the canvas's Probe by reference, so
// they may run only while that component exists; both belong to the same scene. secondCount goes
// to the Probe on "Second", which lets a test tell the two apart.
inline void BuildProbeScene(World& w, int secondCount) {
  Node& canvas = w.CreateRoot("Canvas");
  canvas.Add<Rect>().stretch = true;
  auto& p = canvas.Add<Probe>();

  p.btCount = &MakeButton(canvas, "Count", 0, 0, "计数");
  p.btCount->AddListener([&p] { ++p.count; });
  p.btRoll = &MakeButton(canvas, "Roll", 0, 100, "掷");
  // The roll is drawn from the shared generator, so its result depends on the seed and on every
  // draw before it.
  p.btRoll->AddListener([&p] { p.roll = Random::Range(1, 101); });
  p.btHidden = &MakeButton(canvas, "Hidden", 0, 200, "藏");
  p.btHidden->AddListener([&p] { ++p.count; });
  // The hidden, disabled and covered buttons all carry a listener that raises count, so a press
  // that wrongly gets through to one of them shows up there.
  p.btHidden->node().SetActive(false);
  p.btDisabled = &MakeButton(canvas, "Disabled", 0, 300, "禁");
  p.btDisabled->AddListener([&p] { ++p.count; });
  p.btDisabled->interactable = false;
  p.btCovered = &MakeButton(canvas, "Covered", 0, 400, "盖");
  p.btCovered->AddListener([&p] { ++p.count; });
  // At 300 x 100 from the same corner it encloses the 200 x 60 button completely, and it is added
  // after it, so it lies on top.
  Box(canvas, "Cover", 0, 400, 300, 100).Add<Image>().color = {0, 0, 0, 0.5f};

  Node& title = Box(canvas, "Title", 400, 0);
  p.textTitle = &title.Add<Text>();
  p.textTitle->text = "标题文字";
  p.textTitle->color = {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

  Node& tabs = Box(canvas, "Tabs", 400, 100, 600, 60);
  auto& group = tabs.Add<ToggleGroup>();
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    Node& t = Box(tabs, std::string("Tab") + names[i], 200.0f * i, 0);
    t.Add<Image>();
    Label(t, names[i]);
    auto& toggle = t.Add<Toggle>();
    toggle.SetGroup(&group);
    // The first tab is turned on silently and before its listener is added, so toggleChanges is
    // still 0 when the scene is ready.
    toggle.SetIsOnWithoutNotify(i == 0);
    toggle.AddListener([&p](bool) { ++p.toggleChanges; });
    p.listToggle.push_back(&toggle);
  }

  Node& slider = Box(canvas, "Slider", 400, 200, 400, 40);
  p.slider = &slider.Add<Slider>();
  // Set without notifying, so slid keeps its -1 until someone moves the slider.
  p.slider->SetValue(0.25f, false);
  p.slider->AddListener([&p](float v) { p.slid = v; });

  Node& input = Box(canvas, "Name", 400, 300, 400, 60);
  p.inputName = &input.Add<InputField>();
  p.inputName->characterLimit = 4;
  p.inputName->AddEndEditListener([&p](const std::string& s) {
    p.typed = s;
    ++p.endEdits;
  });

  Node& items = Box(canvas, "Items", 1000, 0, 400, 600);
  for (int i = 0; i < 3; ++i) {
    Node& item = Box(items, "Item" + std::to_string(i), 0, 100.0f * i);
    // This is the node's own position, apart from the Rect position that Box set: item 2 has {20,
    // 20.5, 0} here and {0, 200} in its Rect.
    item.position = {10.0f * i, 20.5f, 0};
    item.Add<Image>().sprite = "图标";
    Label(item, "第" + std::to_string(i + 1));
    p.listItem.push_back(&item);
  }
  // Makes listItem four entries long with a null at index 3, for reading a list that has an empty
  // slot.
  p.listItem.push_back(nullptr);

  Node& second = w.CreateRoot("Second");
  second.Add<Probe>().count = secondCount;
}

// "Probe": the widgets above; "Other": only a Marker; "WithData": a data owner and a Probe.
inline void RegisterTestScenes(GameApp& app) {
  World& w = app.world();
  w.RegisterScene("Probe", [](World& world) { BuildProbeScene(world, 7); });
  w.RegisterScene("Other", [](World& world) { world.CreateRoot("Marker").Add<Marker>(); });
  // The scene builder keeps this reference and reads it each time the scene is built, so the
  // config must live as long as the registered scene.
  const Config& config = app.config();
  w.RegisterScene("WithData", [&config](World& world) {
    // The player's values are filled in inside the build callback, from the config or else from
    // the defaults given here.
    world.Build("DataManager", nullptr, [&](Node& n) {
      auto& dm = n.Add<DataManager>();
      dm.money = config.GetInt("new_game.money", 10000);
      dm.gem = config.GetInt("new_game.gem", 100);
      dm.levelTeam = config.GetInt("new_game.level_team", 1);
      dm.vip = config.GetInt("new_game.vip", 0);
    });
    BuildProbeScene(world, 7);
  });
}

inline HarnessOptions Options(const std::string& firstScene = "Probe") {
  HarnessOptions o;
  o.registerScenes = RegisterTestScenes;
  o.firstScene = firstScene;
  return o;
}

}  // namespace testscenes
