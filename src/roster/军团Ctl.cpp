/*
 * Keeps the index of the legion on show and hands it to the four panels, which each fetch the
 * record themselves. Paging changes the index, then refreshes panels, name, picture and choice
 * button. In legion-choice mode currentIndex武将 holds the general until a legion is taken or the
 * page is left.
 */
#include "roster/军团Ctl.h"

#include "platform/core/Node.h"
#include "platform/ui/Layout.h"
#include "roster/RosterRules.h"
#include "roster/军团Attribute.h"
#include "roster/军团EquipSkill.h"
#include "roster/军团Upgrade.h"
#include "roster/军团品阶.h"
#include "state/Game.h"

void 军团Ctl::OnCreate() {
  if (btLeft) btLeft->AddListener([this] { OnButtonChose("left"); });
  if (btRight) btRight->AddListener([this] { OnButtonChose("right"); });
  if (bt选择军团) bt选择军团->AddListener([this] { OnButton选择军团(); });
  if (bt返回) bt返回->AddListener([this] { OnButton返回(); });
  currentIndex军团 = 0;
}

void 军团Ctl::OnShow() {
  const bool any = !game::Empty(game::Legions());
  ui::SetActive(panelContent, any);
  // Runs even without legions, so the panels hold the current index; their SetData returns early
  // then.
  更新单个军团数据并刷新UI();
  if (any) RefreshUI();
}

// The totals are stored by the attribute panel's SetData. The panels are left on the last index,
// with three legions on 2, while currentIndex军团 does not move; 更新单个军团数据并刷新UI brings them back.
void 军团Ctl::Init所有数据() {
  auto legions = game::Legions();
  if (!legions) return;
  for (int i = 0; i < static_cast<int>(legions->size()); ++i) {
    if (军团品阶) 军团品阶->SetData(i);
    if (upgrade军团) upgrade军团->SetData(i);
    if (equipSkill军团) equipSkill军团->SetData(i);
    if (attribute军团) attribute军团->SetData(i);
  }
}

void 军团Ctl::更新单个军团数据并刷新UI() {
  if (军团品阶) 军团品阶->SetData(currentIndex军团);
  if (upgrade军团) upgrade军团->SetData(currentIndex军团);
  if (equipSkill军团) equipSkill军团->SetData(currentIndex军团);
  if (attribute军团) attribute军团->SetData(currentIndex军团);
}

void 军团Ctl::RefreshUI() {
  DataCha* l = game::LegionAt(currentIndex军团);
  if (!l) return;
  ui::SetText(textName, l->name.value_or(""));
  if (!imageIcon || !l->name) return;
  // Needs an exact match with the legion's name; without one the previous picture stays.
  for (const auto& sprite : listSprite军团)
    if (sprite == *l->name) imageIcon->sprite = sprite;  // the last match wins
}

void 军团Ctl::OnButtonChose(const std::string& value) {
  auto legions = game::Legions();
  if (game::Empty(legions)) return;
  currentIndex军团 = PageIndex(currentIndex军团, static_cast<int>(legions->size()), value);
  更新单个军团数据并刷新UI();
  RefreshUI();
  // Whether the button is offered depends on the legion, so each page turn decides it again.
  Refresh军力选择Button();
  game::Click();
}

void 军团Ctl::Refresh添加Panel(const std::string& type, int index) {
  if (type == "军团添加") {
    ui::SetActive(panel军团添加, true);
    // Remembered for OnButton选择军团, which hands the legion to this general.
    currentIndex武将 = index;
    Refresh军力选择Button();
  } else {
    ui::SetActive(panel军团添加, false);
  }
}

void 军团Ctl::Refresh军力选择Button() {
  DataCha* l = game::LegionAt(currentIndex军团);
  // Hidden both when there is no legion at the index and when the shown one is already led.
  if (bt选择军团) ui::SetActive(&bt选择军团->node(), l && !l->isChose);
}

void 军团Ctl::OnButton选择军团() {
  DataCha* legion = game::LegionAt(currentIndex军团);
  DataCha* general = game::GeneralAt(currentIndex武将);
  // A legion some general already leads cannot be taken: its button is hidden, and the
  // check keeps two generals from sharing one.
  if (!legion || !general || legion->isChose) return;
  // The strip is closed as well as the page, so that the next visit does not open in legion-choice
  // mode unasked.
  ui::SetActive(panel军团添加, false);
  Hide();
  HandLegionTo(*general, *legion, *game::Legions());
  // Must follow the handover, because Team军团Chose reads the general's record again when it hears
  // this.
  game::Send(Notice::Unit(*general));  // the general page shows the legion it now leads
  game::Click();
}

void 军团Ctl::OnButton返回() {
  ui::SetActive(panel军团添加, false);
  Hide();
  game::Click();
}

void 军团Ctl::Show() { ui::SetActive(&node(), true); }
void 军团Ctl::Hide() { ui::SetActive(&node(), false); }

void 军团Ctl::Reflect(Fields& f) {
  f("upgrade军团", upgrade军团)("军团品阶", 军团品阶)("attribute军团", attribute军团)("equipSkill军团", equipSkill军团)(
      "textName", textName)("imageIcon", imageIcon)("btLeft", btLeft)("btRight", btRight)(
      "panel军团添加", panel军团添加)("bt选择军团", bt选择军团)("currentIndex武将", currentIndex武将)(
      "listSprite军团", listSprite军团)("currentIndex军团", currentIndex军团)("panelContent", panelContent)("bt返回", bt返回);
}
