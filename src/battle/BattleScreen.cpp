// The battle screen: the arena, the camera, the battle manager with every unit template,
// and the interface (floor and totals, speed and pause, the joystick, the result panel).
#include "battle/BattleScreen.h"

#include <array>
#include <memory>
#include <string>

#include "battle/ArrowCtl.h"
#include "battle/BattleCameraView.h"
#include "battle/BattleReplayCtl.h"
#include "battle/BattleRun.h"
#include "battle/BattleSpeedBar.h"
#include "battle/BattleStatsView.h"
#include "battle/CameraManager.h"
#include "battle/ChaAttack.h"
#include "battle/ChaChangeEquip.h"
#include "battle/ChaCtl.h"
#include "battle/ChaHealthBar.h"
#include "battle/Damage飘字.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "battle/MoTa战果.h"
#include "battle/MoveAuto.h"
#include "battle/MoveHand.h"
#include "battle/ReplayStore.h"
#include "battle/UnitAgent.h"
#include "battle/UnitTimings.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/config/Config.h"
#include "platform/core/SimulationClock.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Visual.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PanSurface.h"
#include "platform/ui/WorldAnchor.h"
#include "state/Content.h"

namespace {

constexpr glm::vec4 kAllyTint{0.35f, 0.60f, 1.0f, 1.0f};
constexpr glm::vec4 kEnemyTint{1.0f, 0.35f, 0.30f, 1.0f};

// What sets one template apart from another. side decides the tint, the unit's own layer and the
// layer it fights; general adds size and the component for hand steering. clips is shared between
// the units of a kind, so it is held as const.
struct UnitSpec {
  std::string model;
  std::string tag;
  std::string side;
  std::shared_ptr<const AnimatorController> clips;
  float speed;
  bool general = false;
};

// Hangs a bar above the unit by a WorldAnchor, 2.5 up from its origin. The fill is inset by 1
// within the 84 by 10 background, which leaves a dark rim around it.
void AddHealthBar(Node& unit, bool ally) {
  Node& bar = unit.AddChild("Canvas_HealthBar");
  auto& rect = bar.Add<Rect>();
  rect.size = {84, 10};
  rect.pivot = {0.5f, 0.5f};
  bar.Add<WorldAnchor>().offset = {0.0f, 2.5f, 0.0f};
  Node& back = bar.AddChild("Background");
  back.Add<Rect>().stretch = true;
  back.Add<Image>().color = Color{0.05f, 0.05f, 0.05f, 0.85f};
  Node& fill = bar.AddChild("Fill");
  auto& fillRect = fill.Add<Rect>();
  fillRect.stretch = true;
  fillRect.inset = 1.0f;
  auto& image = fill.Add<Image>();
  image.color = ally ? Color{0.25f, 0.9f, 0.3f, 1} : Color{0.95f, 0.25f, 0.2f, 1};
  // Bars float over the field and must not take input meant for what lies behind. The bar node
  // itself has no Image, hence the null check.
  for (Node* n : {&bar, &back, &fill})
    if (auto* i = n->Get<Image>()) i->blocksInput = false;
  bar.Add<ChaHealthBar>();
}

// Every hand model of the content, under the main (right) or off (left) hand; ChaChangeEquip
// shows one of each hand.
void AddHands(Node& unit, ChaChangeEquip& looks, const Content& content) {
  // The two hands mirror each other across the unit's middle, at x 0.45 and -0.45.
  Node& right = unit.AddChild(ChaChangeEquip::kMainHand);
  right.position = {0.45f, 1.0f, 0.25f};
  Node& left = unit.AddChild(ChaChangeEquip::kOffHand);
  left.position = {-0.45f, 1.0f, 0.25f};
  for (const HandKind& h : content.hands) (h.main ? right : left).AddChild(h.name).Add<Visual>().model = h.model;
  // Comes after the loop, since the hand models have to hang under both nodes before they can be
  // found.
  looks.FindHands();
}

// A general's template holds the content's hand models (`hands`).
void BuildUnit(Node& root, const UnitSpec& spec, const Content* hands = nullptr) {
  // One flag settles everything that depends on the side. Any side other than "我军" is built as an
  // enemy.
  const bool ally = spec.side == "我军";
  root.tag = spec.tag;
  root.layer = ally ? kAllyLayer : kEnemyLayer;
  auto& visual = root.Add<Visual>();
  visual.model = spec.model;
  visual.tint = ally ? kAllyTint : kEnemyTint;
  visual.size = spec.general ? 1.15f : 1.0f;
  // The navigation parts are added only where the world has a NavWorld, so it must be installed
  // before units are made. The obstacle starts switched off, so a new unit begins as an agent
  // alone.
  if (root.world().Service<NavWorld>()) {
    root.Add<NavAgent>();
    root.Add<NavObstacle>().SetEnabled(false);
  }
  auto& agent = root.Add<UnitAgent>();
  agent.speed = spec.speed;
  auto& collider = root.Add<BoxCollider>();
  // Half the height of 2, so the box runs from the unit's origin at y 0 up to y 2.
  collider.center = {0.0f, 1.0f, 0.0f};
  collider.size = {0.8f, 2.0f, 0.8f};
  collider.isTrigger = true;
  root.Add<Animator>().SetController(spec.clips);
  auto& ctl = root.Add<ChaCtl>();
  ctl.type = spec.side;
  // Holds just the opposing side's bit: an ally carries kEnemyLayer and an enemy kAllyLayer.
  ctl.layerMask = 1u << (ally ? kEnemyLayer : kAllyLayer);
  auto& attack = root.Add<ChaAttack>();
  Node& arrowPos = root.AddChild("ArrowPos");
  arrowPos.position = {0.0f, 1.2f, 0.5f};
  // Points at a child of the same unit, so the pointer lasts as long as the unit keeps that child.
  attack.tfArrowPos = &arrowPos;
  root.Add<MoveAuto>();
  if (spec.general) {
    root.Add<MoveHand>();
    // The component is added first because AddHands needs it to call FindHands. Without hands the
    // general gets no ChaChangeEquip.
    if (hands) AddHands(root, root.Add<ChaChangeEquip>(), *hands);
  }
  AddHealthBar(root, ally);
  root.AddChild("DamagePos").position = {0.0f, 2.2f, 0.0f};
}

// Every kind of the content gets its template, developer legions too, so that a legion once
// recruited always fights. Each clip controller is built once and shared by its kind.
void RegisterUnitTemplates(World& world, FightManager& fm, const Content& content) {
  // Indexed by the number of the UnitKind, here and in the lambda `of`. A kind numbered 6 or above
  // would need a larger array.
  std::array<std::shared_ptr<const AnimatorController>, 6> clips;
  for (std::size_t k = 0; k < clips.size(); ++k) clips[k] = ControllerFor(content, static_cast<UnitKind>(k));
  auto of = [&clips](UnitKind k) { return clips[static_cast<std::size_t>(k)]; };
  const float generalSpeed = static_cast<float>(content.general.moveSpeed);
  for (const GeneralKind& g : content.generals) {
    // Holds content by reference, since the hand models are read each time a general is made. The
    // content must therefore outlive this template; the clips are kept alive by the captured
    // pointer.
    world.RegisterTemplate(g.name, [c = of(UnitKind::GeneralMelee), generalSpeed, &content](Node& n) {
      BuildUnit(n, {"general", "Player", "我军", c, generalSpeed, true}, &content);
    });
    // The same name is the template's key and the list entry, so the two must stay equal. The list
    // follows the content's order.
    fm.listItem武将.push_back(g.name);
  }
  for (const LegionKind& l : content.legions) {
    // The reach picks the clips: an attackDistance of 3 counts as ranged, 2.9 as melee.
    const std::shared_ptr<const AnimatorController> c =
        of(l.attackDistance >= 3 ? UnitKind::SoldierRanged : UnitKind::SoldierMelee);
    const float speed = static_cast<float>(l.moveSpeed);
    // Unlike the generals' template this one copies the model, clips and speed, so making a
    // legion's unit does not read the content again.
    world.RegisterTemplate(l.name, [model = l.model, c, speed](Node& n) {
      BuildUnit(n, {model, "Player军团", "我军", c, speed});
    });
    fm.listItem军团.push_back(l.name);
  }
  const float enemySpeed = content.enemies.moveSpeed;
  // Registered under the name held in the manager's own field, so that field must have its value
  // before this runs. Each monster template differs from the other in model and clips; both share
  // one speed.
  world.RegisterTemplate(fm.itemChest近战, [c = of(UnitKind::MonsterMelee), enemySpeed](Node& n) {
    BuildUnit(n, {"monster:melee", "Enemy", "敌军", c, enemySpeed});
  });
  world.RegisterTemplate(fm.itemChest远程, [c = of(UnitKind::MonsterRanged), enemySpeed](Node& n) {
    BuildUnit(n, {"monster:ranged", "Enemy", "敌军", c, enemySpeed});
  });
}

// The damage text and the arrow are registered with or without content; the skill effects need it
// and are left out when it is null.
void RegisterEffectTemplates(World& world, FightManager& fm, const Content* content) {
  world.RegisterTemplate(fm.itemDamage, [](Node& n) {
    auto& rect = n.Add<Rect>();
    rect.size = {220, 48};
    // The pivot is the middle of the lower edge, so the text stands above its anchor point.
    rect.pivot = {0.5f, 1.0f};
    n.Add<WorldAnchor>();
    Node& label = n.AddChild("Text");
    label.Add<Rect>().stretch = true;
    auto& text = label.Add<Text>();
    text.fontSize = 34.0f;
    text.align = Align::Centre;
    n.Add<Damage飘字>();
  });
  world.RegisterTemplate(fm.itemArrow, [](Node& n) {
    n.layer = kArrowLayer;
    n.Add<Visual>().model = "arrow";
    auto& c = n.Add<BoxCollider>();
    c.size = {0.12f, 0.12f, 0.5f};
    c.isTrigger = true;
    c.contactSource = true;
    // One arrow template serves shooters of both sides, so the mask names both unit layers.
    c.contactMask = (1u << kAllyLayer) | (1u << kEnemyLayer);
    n.Add<ArrowCtl>();
  });
  if (!content) return;
  // Each effect captures its model and size by value and is keyed by SkillEffectTemplate of the
  // skill's name; whoever spawns it has to build the key the same way.
  for (const SkillKind& skill : content->skills)
    world.RegisterTemplate(SkillEffectTemplate(skill.name), [model = skill.effect, size = skill.effectSize](Node& n) {
      auto& v = n.Add<Visual>();
      v.model = model;
      v.size = size;
    });
}

// Both references point to components on the "Main Camera" node and hold only while that node
// lives. BuildCameraView stores them as pointers.
struct ArenaCamera {
  Camera& camera;
  CameraManager& manager;
};

// Makes the ground and the camera. The camera starts at CameraManager::kOverview, and its rotation
// is derived from that same constant, so moving the overview keeps the aim on (0, 0, 7).
ArenaCamera BuildArena(World& world) {
  Node& ground = world.CreateRoot("Ground");
  auto& v = ground.Add<Visual>();
  v.model = "ground";
  v.size = 48.0f;

  Node& cam = world.CreateRoot("Main Camera");
  cam.position = CameraManager::kOverview;
  // Looks at the middle of the field, where the two sides meet.
  cam.rotation = Transform::LookRotation(glm::vec3{0, 0, 7} - CameraManager::kOverview);
  auto& camera = cam.Add<Camera>();
  camera.fieldOfView = 60.0f;
  return {camera, cam.Add<CameraManager>()};
}

// A label that starts empty; the caller keeps the reference so that the text can be filled in
// later.
Text& Line(Node& parent, const std::string& name, const ui::Place& p, float size, Color c = ui::palette::TextLight,
           Align a = Align::Left) {
  return ui::Label(parent, name, "", p, size, a, c);
}

// The table under the result card, and the page behind "战斗统计" over everything.
Node& BuildStatistics(Node& canvas, Node& overlay) {
  auto& view = overlay.Add<BattleStatsView>();
  // Starts at 600, just below the result card, which ends at 24 + 560 = 584. The button that
  // follows sits at 424, the card's 24 plus the 400 of its button row.
  Node& strip = ui::Panel(overlay, "Stats", {{0, 600}, {1440, 460}, {0.5f, 0.0f}, {0.5f, 0.0f}}).node();
  view.table = &ui::Box(strip, "Table", {{30, 10}, {1380, 440}});
  // Beside the card, level with its buttons and flush with the table's right edge: higher
  // up, the speed buttons and the volume stay on screen behind the dimming.
  view.bt统计 = &ui::MakeButton(overlay, "Bt统计", "战斗统计", {{470, 424}, {250, 90}, {0.5f, 0.0f}, {0.0f, 0.0f}},
                                ui::palette::ButtonAlt, 32.0f);
  // Hung on the canvas rather than in the result overlay, so it is a page of its own with its own
  // dimming. It starts hidden, and its node is returned so that MoTaPanel can hold it as
  // pageStats.
  Image& page = ui::Overlay(canvas, "Panel统计", Color{0, 0, 0, 0.7f});
  Node& card = ui::Panel(page.node(), "Card", {{0, 0}, {1860, 940}, {0.5f, 0.5f}, {0.5f, 0.5f}}).node();
  ui::Label(card, "Title", "战斗统计", {{0, 20}, {1860, 80}}, 52.0f, Align::Centre, ui::palette::Gold);
  // Ends at 110 + 720 = 830. The close button, 80 high and 24 off the card's lower edge, begins at
  // 836, so a taller table would run under it.
  view.pageTable = &ui::Box(card, "Table", {{30, 110}, {1800, 720}});
  view.btClose = &ui::MakeButton(card, "BtClose", "关闭", {{-30, -24}, {220, 80}, {1, 1}, {1, 1}}, ui::palette::ButtonAlt, 32.0f);
  view.page = &page.node();
  page.node().SetActive(false);
  return page.node();
}

// The heading and the defeat hint; the replay button's label is filled in once it exists.
MoTa战果& BuildOutcome(Node& card, MoTaPanel& panel) {
  // Lives on the card and reads from the panel it is given. Its text继续本层 is still unset when this
  // returns; BuildResultPanel sets it after making the button.
  auto& outcome = card.Add<MoTa战果>();
  outcome.moTaPanel = &panel;
  outcome.text结果 = &ui::Label(card, "Title", "", {{0, 24}, {900, 90}}, 64.0f, Align::Centre, ui::palette::Gold);
  outcome.text提示 = &ui::Label(card, "Text提示", "", {{40, 280}, {820, 90}}, 30.0f, Align::Centre, ui::palette::TextLight);
  return outcome;
}

// Builds the card from its texts down to its buttons and hands each widget to the panel as a
// pointer. The order matters in one place: the replay button must exist before its label can be
// given to the outcome.
void BuildResultPanel(Node& canvas, MoTaPanel& panel) {
  Image& overlay = ui::Overlay(canvas, "Panel结束", Color{0, 0, 0, 0.55f});
  // At the top: the statistics fill the lower half.
  Node& card = ui::Panel(overlay.node(), "Card", {{0, 24}, {900, 560}, {0.5f, 0.0f}, {0.5f, 0.0f}}).node();
  MoTa战果& outcome = BuildOutcome(card, panel);
  panel.textCountdown = &Line(card, "TextCountdown", {{0, 130}, {900, 60}}, 34.0f, ui::palette::TextLight, Align::Centre);
  panel.textHint = &ui::Label(card, "Hint", MoTaPanel::kHintPaid, {{0, 210}, {900, 50}}, 28.0f, Align::Centre,
                              ui::palette::TextDim);
  // Three buttons 240 wide start at 60, 330 and 600: gaps of 30 between them and 60 left free at
  // both edges of the 900 wide card.
  panel.bt继续本层 = &ui::MakeButton(card, "Bt继续本层", "重玩本层", {{60, 400}, {240, 90}}, ui::palette::ButtonAlt, 34.0f);
  outcome.text继续本层 = ui::LabelOf(panel.bt继续本层->node());
  panel.bt下一层 = &ui::MakeButton(card, "Bt下一层", "下一层", {{330, 400}, {240, 90}}, ui::palette::Button, 34.0f);
  panel.btBack = &ui::MakeButton(card, "BtBack", "返回主城", {{600, 400}, {240, 90}}, ui::palette::ButtonAlt, 34.0f);
  panel.panel结束 = &overlay.node();
  // Adds the table to this overlay and the separate page to the canvas, so the overlay must exist
  // by now.
  panel.pageStats = &BuildStatistics(canvas, overlay.node());
  // Hidden from the start; panel结束 is the handle by which it can be shown.
  overlay.node().SetActive(false);
}

void BuildSpeedButtons(Node& canvas) {
  // Speed buttons stand 110 apart and are 100 wide, so the third ends at 320 and the pause button
  // starts at 340. A fourth speed would take 330 to 430 and lie across it; the layout has to
  // change along with kSpeeds.
  Node& bar = ui::Box(canvas, "Speed", {{-24, 70}, {520, 76}, {1, 0}, {1, 0}});
  auto& speedBar = bar.Add<BattleSpeedBar>();
  int i = 0;
  for (const int s : SimulationClock::kSpeeds) {
    // Built by appends: GCC 12 warns (-Wrestrict, wrongly) about "x" + std::string temporaries.
    std::string label = "x";
    label += std::to_string(s);
    // Pushed in the order of kSpeeds, so an index in listSpeed matches the same index there.
    speedBar.listSpeed.push_back(&ui::MakeButton(bar, "BtSpeed" + std::to_string(s), label,
                                                 {{i++ * 110.0f, 0}, {100, 76}}, ui::palette::ButtonAlt, 32.0f));
  }
  speedBar.btPause = &ui::MakeButton(bar, "BtPause", "暂停", {{340, 0}, {170, 76}}, ui::palette::Button, 32.0f);
}

// The overview's framing, zoom and pan, and the button that picks framed or fixed.
void BuildCameraView(Node& canvas, const ArenaCamera& arena, FightManager& fm) {
  // The view sits on the pan surface's own node.
  PanSurface& pan = PanSurface::Build(canvas);
  auto& view = pan.node().Add<BattleCameraView>();
  view.camera = &arena.camera;
  view.manager = &arena.manager;
  // Pointers to the manager's own lists, not copies, so the view sees units join and fall. The
  // manager must outlive the view's use of them.
  view.allies = &fm.list我军;
  view.enemies = &fm.list敌军;
  Button& bt = ui::MakeButton(canvas, "Bt视角", "视角:自动", {{-24, 240}, {230, 70}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt, 28.0f);
  view.bt视角 = &bt;
  // The listener refers to the view component, so the view has to exist for as long as the button
  // can be pressed.
  bt.AddListener([&view] { view.ToggleView(); });
}

// A replay says so under the floor, and its buttons watch again, go back or stop watching.
void BuildReplayInterface(Node& canvas, MoTaPanel& panel, BattleReplayCtl& replay) {
  // One line high here; BattleReplayCtl raises it to 90 when the content warning adds a second
  // line. It stays hidden until OnFirstFrame has set the text.
  Image& backing = ui::Panel(canvas, "Replay", {{0, 150}, {760, 50}}, Color{0, 0, 0, 0.55f});
  backing.blocksInput = false;
  replay.text回放 = &ui::Label(backing.node(), "Text回放", "", {{24, 0}, {730, 50}}, 28.0f, Align::Left, ui::palette::Gold);
  backing.node().SetActive(false);
  // Passes over a button that is null or has no label, so a missing widget leaves the others
  // relabelled.
  auto relabel = [](Button* b, const char* text) {
    if (Text* t = b ? ui::LabelOf(b->node()) : nullptr) t->text = text;
  };
  // Only the wording changes: these are the buttons already built for an ordinary battle, so they
  // must exist before this is called.
  relabel(panel.bt继续本层, "再看一遍");
  relabel(panel.btBack, "返回");
  relabel(panel.bt撤退, "退出回放");
  ui::SetText(panel.textHint, MoTaPanel::kHintReplay);
}

void BuildInterface(World& world, const ArenaCamera& arena, FightManager& fm) {
  Node& canvas = world.CreateRoot("BattleUI");
  canvas.Add<Rect>().stretch = true;
  auto& panel = canvas.Add<MoTaPanel>();
  // Comes before the other widgets, so that the pan surface lies under the panels and buttons
  // added to the canvas later.
  BuildCameraView(canvas, arena, fm);
  // Must be set for unwatched battles as well: Fight and BattleReplayCtl both read silver, exp and
  // chests through this pointer.
  fm.moTaPanel = &panel;
  Node& top = ui::Panel(canvas, "Top", {{0, 0}, {760, 150}}, Color{0, 0, 0, 0.45f}).node();
  // The strip only shows figures, so it lets input through to the field.
  top.Get<Image>()->blocksInput = false;
  panel.text层数 = &Line(top, "Text层数", {{24, 10}, {700, 60}}, 44.0f, ui::palette::Gold);
  panel.textExp = &Line(top, "TextExp", {{24, 80}, {240, 50}}, 28.0f);
  panel.textMoney = &Line(top, "TextMoney", {{264, 80}, {240, 50}}, 28.0f);
  panel.textChest = &Line(top, "TextChest", {{504, 80}, {240, 50}}, 28.0f);
  BuildSpeedButtons(canvas);
  panel.bt撤退 = &ui::MakeButton(canvas, "Bt撤退", "撤退", {{-24, 160}, {170, 70}, {1, 0}, {1, 0}}, ui::palette::ButtonAlt, 30.0f);
  // Shown by the steered general (MoveHand); hidden in auto battle.
  Joystick::Build(canvas).node().SetActive(false);
  // Has to precede the replay part below, which rewrites the labels of buttons and the hint made
  // here.
  BuildResultPanel(canvas, panel);
  const BattleContext* battle = BattleOf(world);
  if (battle && battle->Window()) {
    // Only a window battle gets this component, so battles run by FightAlone without the window
    // are not recorded. It goes on the manager's node, not on the canvas.
    auto& replay = fm.node().Add<BattleReplayCtl>();
    if (battle->Replay()) BuildReplayInterface(canvas, panel, replay);
  }
}

}  // namespace

// Chooses which battle the screen shows, a pending replay or a new one for the window, and leaves
// the building to BuildBattleField.
void BuildBattleScreen(World& world, const Config&) {
  // A kept battle asked to be watched comes with the screen it is watched on.
  if (ReplayStore* store = world.Service<ReplayStore>(); store && store->pending) {
    const BattleReplay replay = std::move(*store->pending);
    // Moving the value out leaves pending itself set. Without the reset the next load of this
    // screen would start a replay again, from an emptied record.
    store->pending.reset();
    return BuildBattleField(world, BattleContext::ForReplay(replay, world.Service<Content>()));
  }
  BuildBattleField(world, BattleContext::ForWindow());
}

// Takes ownership of the battle and builds the scene around it. The context is installed first
// because BattleOf is asked for it further down, and navigation comes before any unit, since
// BuildUnit checks for the NavWorld.
void BuildBattleField(World& world, std::unique_ptr<BattleContext> battle) {
  world.InstallSceneService(std::move(battle));
  world.Clock().SetSceneScaled(true);
  PhysicsWorld::Install(world);
  NavSettings nav;
  // A little more than half the 0.8 wide unit collider, which leaves some room between neighbours.
  nav.agentRadius = 0.45f;
  nav.maxAgents = 256;
  NavWorld::Install(world, NavArena{{-48.0f, -20.0f}, {48.0f, 30.0f}, 0.0f}, nav);
  AnimationSystem::Install(world);

  const ArenaCamera arena = BuildArena(world);
  Node& root = world.CreateRoot("FightManager");
  auto& fm = root.Add<FightManager>();
  // Parent nodes for the units, one each for generals, enemies and legions, set before the
  // manager's first frame.
  fm.tf我军武将 = &root.AddChild("tf我军武将");
  fm.tfEnemy = &root.AddChild("tfEnemy");
  fm.tf我军军团 = &root.AddChild("tf我军军团");
  // A battle of its own brings its content; the window's takes the game's.
  const BattleContext* own = BattleOf(world);
  // The battle's own content wins and the world's service is the fallback; both may be null. The
  // generals' templates refer to whichever is chosen, so it has to outlive the scene.
  const Content* content = own && own->records.content ? own->records.content : world.Service<Content>();
  if (content) RegisterUnitTemplates(world, fm, *content);
  // Outside the check on purpose: damage texts and arrows are registered even without content.
  RegisterEffectTemplates(world, fm, content);
  // Last, because it needs the camera, the manager and the installed battle context.
  BuildInterface(world, arena, fm);
}
