// The general page: portrait and legion on the left, totals, points and level-up in the
// middle, equipment and skill on the right.
#include "roster/TeamPage.h"

#include "platform/ui/Sprites.h"
#include "roster/RosterWidgets.h"
#include "roster/TeamAttribute.h"
#include "roster/TeamCtl.h"
#include "roster/TeamEquipSkill.h"
#include "roster/TeamUpgrade.h"
#include "roster/Team军团Chose.h"
#include "shell/MainScreen.h"
#include "state/PriceTint.h"

namespace {

// Fills in the widgets Team军团Chose works with. Both labels start empty and get their text from its
// RefreshUI; its OnCreate attaches the press only if bt军团选择 is set by then.
void BuildLegionChoice(Node& column, Team军团Chose& chose) {
  chose.text当前军团 = &ui::Label(column, "Text当前军团", "", {{40, 400}, {360, 46}}, 32.0f);
  chose.text军团数量 = &ui::Label(column, "Text军团数量", "", {{40, 452}, {360, 46}}, 32.0f);
  chose.bt军团选择 = &ui::MakeButton(column, "Bt军团选择", "选择军团", {{90, 516}, {260, 72}}, ui::palette::ButtonAlt, 32.0f);
}

void BuildAddStrip(Node& column, TeamCtl& ctl) {
  Node& strip = ui::Panel(column, "Panel添加", {{20, 620}, {400, 120}}, ui::palette::PanelLight).node();
  ctl.panel添加 = &strip;
  ctl.bt添加武将 = &ui::MakeButton(strip, "Bt添加武将", "上阵", {{70, 22}, {260, 76}}, ui::palette::Button, 34.0f);
  // Starts hidden, since the strip belongs to one mode of the page and not to its normal look; the
  // pointer kept in panel添加 lets the controller reach it.
  strip.SetActive(false);
}

// Builds the two halves of the panel: point rows with their confirm button above, level-up price
// and button below. The order and the child names here are a contract with TeamUpgrade.
void BuildUpgrade(Node& parent, TeamUpgrade& up) {
  Node& panel = rosterui::TitledPanel(parent, "Upgrade", "加点", {{960, 30}, {460, 760}});
  // The two arrays run in parallel, in the row order of PendingPoints::Row and
  // TeamUpgrade::RowText: 0 体质, 1 力量, 2 耐力. Reordering one of them alone would put a value beside
  // the wrong buttons.
  Text** texts[] = {&up.text体质, &up.text力量, &up.text耐力};
  const char* rows[] = {"Row体质", "Row力量", "Row耐力"};
  for (int i = 0; i < 3; ++i) {
    // Rows start at y 80, 160 and 240, each 66 high, so the last ends at 306, above the
    // remaining-points label at 330.
    Node& row = ui::Box(panel, rows[i], {{30, 80.0f + i * 80}, {400, 66}});
    *texts[i] = &ui::Label(row, "Text", "", {{10, 0}, {220, 66}}, 32.0f);
    // TeamUpgrade::OnCreate finds these buttons by the names "Subtract" and "Add"; renaming one
    // leaves it without a listener.
    ui::MakeButton(row, "Subtract", "-", {{240, 3}, {70, 60}}, ui::palette::ButtonAlt, 40.0f);
    ui::MakeButton(row, "Add", "+", {{326, 3}, {70, 60}}, ui::palette::Button, 40.0f);
    // The position in this list becomes the row number that the button handlers receive.
    up.list点数分配.push_back(&row);
  }
  up.text剩余点数 = &ui::Label(panel, "Text剩余点数", "", {{40, 330}, {380, 46}}, 32.0f, Align::Left, ui::palette::Gold);
  up.bt点数分配确认 = &ui::MakeButton(panel, "Bt点数分配确认", "确认加点", {{100, 390}, {260, 70}}, ui::palette::Button, 32.0f);
  // Hidden until a point is pending; from then on TeamUpgrade::OnFrame decides each frame.
  up.bt点数分配确认->node().SetActive(false);

  ui::Label(panel, "Title升级", "升级", {{0, 500}, {460, 50}}, 34.0f, Align::Centre, ui::palette::Gold);
  up.textMoney = &ui::Label(panel, "TextMoney", "", {{40, 566}, {380, 46}}, 32.0f, Align::Centre);
  // The price is read through the component when asked for, so a new upgradeMoney needs no second
  // Attach. The component must live as long as the label uses this callback.
  PriceTint::Attach(*up.textMoney, [&up] { return up.upgradeMoney; }, false);
  up.btMoney = &ui::MakeButton(panel, "BtMoney", "升级", {{100, 630}, {260, 72}}, ui::palette::Button, 34.0f);
}

void BuildEquipSkill(Node& parent, TeamEquipSkill& equip) {
  Node& panel = rosterui::TitledPanel(parent, "Equip", "装备", {{1450, 30}, {430, 760}});
  equip.listGoEquip = rosterui::BuildEquipGrid(panel, {23, 80});
  ui::Label(panel, "Title技能", "技能", {{0, 500}, {430, 50}}, 34.0f, Align::Centre, ui::palette::Gold);
  equip.listGoSkill.push_back(&rosterui::BuildSlot(panel, "Skill0", "技能", {155, 566}));
}

}  // namespace

// Each component is added first and its widgets are linked afterwards. The attribute panel comes
// before the upgrade panel, which needs a pointer to it.
void Build队伍Page(Node& page, MainScreen& screen) {
  auto& ctl = page.Add<TeamCtl>();
  screen.pages.team = &ctl;
  rosterui::FollowTabBar(screen.bottom, ctl, "队伍");
  ctl.listSpriteCha = screen.sprites.Collection("Portraits");

  rosterui::PortraitColumn portrait;
  Node& content = rosterui::BuildRosterPageFrame(page, ctl, portrait);
  ctl.team军团Chose = &portrait.panel->Add<Team军团Chose>();
  ctl.team军团Chose->ListenForChanges();
  BuildLegionChoice(*portrait.panel, *ctl.team军团Chose);
  BuildAddStrip(*portrait.panel, ctl);

  auto texts = rosterui::BuildAttributePanel(content, 510, true);
  auto& attribute = texts.panel->Add<TeamAttribute>();
  attribute.ListenForChanges();
  attribute.textLevel = texts.textLevel;
  attribute.listTextAttribute = texts.listTextAttribute;
  attribute.text攻速 = texts.text攻速;
  attribute.text攻距 = texts.text攻距;
  attribute.text特殊 = texts.text特殊;
  ctl.teamAttribute = &attribute;

  Node& upgradeHolder = ui::Fill(content, "TeamUpgrade");
  auto& upgrade = upgradeHolder.Add<TeamUpgrade>();
  BuildUpgrade(upgradeHolder, upgrade);
  // Confirming points or levelling up changes the record, and TeamUpgrade then calls SetData
  // through this link so that the attribute panel follows.
  upgrade.teamAttribute = &attribute;
  ctl.teamUpgrade = &upgrade;

  Node& equipHolder = ui::Fill(content, "TeamEquipSkill");
  auto& equip = equipHolder.Add<TeamEquipSkill>();
  equip.ListenForChanges();
  BuildEquipSkill(equipHolder, equip);
  ctl.teamEquipSKill = &equip;
}
