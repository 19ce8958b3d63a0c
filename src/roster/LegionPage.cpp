// The legion page: picture and choice strip on the left, totals in the middle, grade and
// level-up next to them, equipment on the right.
#include "roster/LegionPage.h"

#include "platform/ui/Sprites.h"
#include "roster/RosterWidgets.h"
#include "roster/军团Attribute.h"
#include "roster/军团Ctl.h"
#include "roster/军团EquipSkill.h"
#include "roster/军团Upgrade.h"
#include "roster/军团品阶.h"
#include "shell/MainScreen.h"
#include "state/PriceTint.h"

namespace {

// Builds the strip for choosing a legion for a general inside the portrait column. It starts
// hidden, and the controller gets the strip along with both buttons, so it can show it later.
void BuildChoiceStrip(Node& column, 军团Ctl& ctl) {
  Node& strip = ui::Panel(column, "Panel军团添加", {{20, 560}, {400, 180}}, ui::palette::PanelLight).node();
  ctl.panel军团添加 = &strip;
  ui::Label(strip, "Text", "为武将选择统领的军团", {{0, 14}, {400, 50}}, 30.0f, Align::Centre, ui::palette::TextDim);
  ctl.bt选择军团 = &ui::MakeButton(strip, "Bt选择军团", "选择此军团", {{24, 80}, {220, 76}}, ui::palette::Button, 32.0f);
  ctl.bt返回 = &ui::MakeButton(strip, "Bt返回", "返回", {{266, 80}, {110, 76}}, ui::palette::ButtonAlt, 32.0f);
  strip.SetActive(false);
}

// Lays out the grade icon, the three base values and two ways to pay, silver and gems, each with
// its own price label and button.
void BuildGrade(Node& panel, 军团品阶& grade) {
  grade.image品阶 = &ui::Picture(panel, "Image品阶", "", {{190, 74}, {80, 80}});
  grade.textBaseHP = &ui::Label(panel, "TextBaseHP", "", {{40, 168}, {380, 44}}, 30.0f);
  grade.textBaseAT = &ui::Label(panel, "TextBaseAT", "", {{40, 216}, {380, 44}}, 30.0f);
  grade.textBaseDF = &ui::Label(panel, "TextBaseDF", "", {{40, 264}, {380, 44}}, 30.0f);
  grade.textMoney = &ui::Label(panel, "TextMoney", "", {{40, 326}, {200, 64}}, 28.0f, Align::Left, ui::palette::Gold);
  grade.btMoney = &ui::MakeButton(panel, "BtMoney", "银两进阶", {{250, 326}, {180, 64}}, ui::palette::Button, 30.0f);
  grade.textGem = &ui::Label(panel, "TextGem", "", {{40, 404}, {200, 64}}, 28.0f, Align::Left, ui::palette::Gold);
  // The price is read through the callback and not copied, so the tint can follow later changes of
  // upgradeMoney. The callback holds a reference to the grade component, which must therefore
  // outlive the label's tint.
  PriceTint::Attach(*grade.textMoney, [&grade] { return grade.upgradeMoney; }, false);
  PriceTint::Attach(*grade.textGem, [&grade] { return grade.upgradeGem; }, true);
  grade.btGem = &ui::MakeButton(panel, "BtGem", "宝石进阶", {{250, 404}, {180, 64}}, ui::palette::ButtonAlt, 30.0f);
}

// Uses the lower part of the grade panel: the gem button ends at 404 + 64 = 468, this block starts
// at 510 and its button ends at 708, within the panel's 760.
void BuildUpgrade(Node& panel, 军团Upgrade& up) {
  ui::Label(panel, "Title升级", "升级", {{0, 510}, {460, 50}}, 34.0f, Align::Centre, ui::palette::Gold);
  up.textMoney = &ui::Label(panel, "TextMoney", "", {{40, 574}, {380, 46}}, 32.0f, Align::Centre);
  PriceTint::Attach(*up.textMoney, [&up] { return up.upgradeMoney; }, false);
  up.btMoney = &ui::MakeButton(panel, "BtMoney", "升级", {{100, 636}, {260, 72}}, ui::palette::Button, 34.0f);
}

}  // namespace

void Build军团Page(Node& page, MainScreen& screen) {
  auto& ctl = page.Add<军团Ctl>();
  // Published before its fields are filled, so the controller is complete only once this function
  // has returned.
  screen.pages.legions = &ctl;
  rosterui::FollowTabBar(screen.bottom, ctl, "军团");
  ctl.listSprite军团 = screen.sprites.Collection("Portraits");

  rosterui::PortraitColumn portrait;
  // Fills in portrait, whose panel the choice strip needs as its parent, so this call has to come
  // first.
  Node& content = rosterui::BuildRosterPageFrame(page, ctl, portrait);
  BuildChoiceStrip(*portrait.panel, ctl);

  auto texts = rosterui::BuildAttributePanel(content, 510, false);
  auto& attribute = texts.panel->Add<军团Attribute>();
  attribute.ListenForChanges();
  attribute.textLevel = texts.textLevel;
  attribute.listTextAttribute = texts.listTextAttribute;
  attribute.text攻速 = texts.text攻速;
  attribute.text攻距 = texts.text攻距;
  // The grade and upgrade components below point at this same attribute component, which is why it
  // is built before them.
  ctl.attribute军团 = &attribute;

  Node& gradePanel = rosterui::TitledPanel(content, "军团品阶", "品阶", {{960, 30}, {460, 760}});
  auto& grade = gradePanel.Add<军团品阶>();
  BuildGrade(gradePanel, grade);
  grade.attribute军团 = &attribute;
  ctl.军团品阶 = &grade;

  // A node of its own over the whole grade panel: positions still count from the panel's corner,
  // while its "TextMoney" and "BtMoney" stay apart from the grade's children of the same names.
  Node& upgradeHolder = ui::Fill(gradePanel, "军团Upgrade");
  auto& upgrade = upgradeHolder.Add<军团Upgrade>();
  BuildUpgrade(upgradeHolder, upgrade);
  upgrade.attribute军团 = &attribute;
  ctl.upgrade军团 = &upgrade;

  // The columns keep a gap of 30: the grade panel ends at 960 + 460 = 1420 and this one runs from
  // 1450 to 1880.
  Node& equipPanel = rosterui::TitledPanel(content, "Equip", "装备", {{1450, 30}, {430, 760}});
  auto& equip = equipPanel.Add<军团EquipSkill>();
  equip.ListenForChanges();
  equip.listGoEquip = rosterui::BuildEquipGrid(equipPanel, {23, 80});
  ctl.equipSkill军团 = &equip;
}
