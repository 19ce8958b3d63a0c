/*
 * Drives the general page from one index, currentIndex武将, which it hands to the four sub-panels
 * through SetData. Paging moves that index first and then refreshes the sub-panels, the name and
 * portrait, and the add button. When opened for the formation, the page also keeps the target slot
 * in currentIndex布阵 until the add button uses it.
 */
#include "roster/TeamCtl.h"

#include "platform/core/Node.h"
#include "platform/ui/Layout.h"
#include "roster/RosterRules.h"
#include "roster/TeamAttribute.h"
#include "roster/TeamEquipSkill.h"
#include "roster/TeamUpgrade.h"
#include "roster/Team军团Chose.h"
#include "state/Game.h"

void TeamCtl::OnCreate() {
  if (btLeft) btLeft->AddListener([this] { OnButtonChose("left"); });
  if (btRight) btRight->AddListener([this] { OnButtonChose("right"); });
  if (bt添加武将) bt添加武将->AddListener([this] { OnButton添加武将(); });
  currentIndex武将 = 0;
}

void TeamCtl::OnShow() {
  const bool any = !game::Empty(game::Generals());
  ui::SetActive(panelContent, any);
  更新单个武将数据并刷新UI();
  if (any) RefreshUI();
}

// Leaves the sub-panels pointing at the last general; OnShow points them back at currentIndex武将.
void TeamCtl::Init所有数据() {
  auto generals = game::Generals();
  if (!generals) return;
  for (int i = 0; i < static_cast<int>(generals->size()); ++i) {
    if (teamUpgrade) teamUpgrade->SetData(i);
    if (teamEquipSKill) teamEquipSKill->SetData(i);
    if (teamAttribute) teamAttribute->SetData(i);
    if (team军团Chose) team军团Chose->SetData(i);
  }
}

void TeamCtl::更新单个武将数据并刷新UI() {
  if (teamUpgrade) teamUpgrade->SetData(currentIndex武将);
  if (teamEquipSKill) teamEquipSKill->SetData(currentIndex武将);
  if (teamAttribute) teamAttribute->SetData(currentIndex武将);
  if (team军团Chose) team军团Chose->SetData(currentIndex武将);
}

void TeamCtl::RefreshUI() {
  DataCha* g = game::GeneralAt(currentIndex武将);
  if (!g) return;
  ui::SetText(textName, g->name.value_or(""));
  if (!imageIcon || !g->name) return;
  for (const auto& sprite : listSpriteCha)
    if (sprite == *g->name) imageIcon->sprite = sprite;  // the last match wins
}

void TeamCtl::OnButtonChose(const std::string& value) {
  auto generals = game::Generals();
  if (game::Empty(generals)) return;
  currentIndex武将 = PageIndex(currentIndex武将, static_cast<int>(generals->size()), value);
  更新单个武将数据并刷新UI();
  RefreshUI();
  // The next general may already stand in the formation, so the button is decided again after each
  // page turn.
  Refresh添加Button();
  game::Click();
}

void TeamCtl::Refresh添加Panel(const std::string& type, int index) {
  if (type == "布阵") {
    ui::SetActive(panel添加, true);
    currentIndex布阵 = index;
    Refresh添加Button();
  } else {
    ui::SetActive(panel添加, false);
  }
}

void TeamCtl::Refresh添加Button() {
  DataCha* g = game::GeneralAt(currentIndex武将);
  // Hidden when there is no general to show or the shown one is already placed.
  if (bt添加武将) ui::SetActive(&bt添加武将->node(), g && !g->is布阵);
}

void TeamCtl::OnButton添加武将() {
  DataCha* g = game::GeneralAt(currentIndex武将);
  const Ref<StrList> formation = game::Formation();
  // Checking is布阵 again here keeps a general from taking a second slot.
  if (!g || g->is布阵 || !formation) return;
  // A slot outside the formation leaves the page open and sends no notice.
  if (!PlaceInFormation(*g, *formation, currentIndex布阵)) return;
  // Sent after the record has changed, so listeners that read it see the new position.
  game::Send(Notice::Unit(*g));
  Hide();
  game::Click();
}

void TeamCtl::Show() { ui::SetActive(&node(), true); }
void TeamCtl::Hide() { ui::SetActive(&node(), false); }

void TeamCtl::Reflect(Fields& f) {
  f("teamUpgrade", teamUpgrade)("teamEquipSKill", teamEquipSKill)("teamAttribute", teamAttribute)(
      "team军团Chose", team军团Chose)("textName", textName)("imageIcon", imageIcon)("btLeft", btLeft)(
      "btRight", btRight)("panel添加", panel添加)("bt添加武将", bt添加武将)("currentIndex布阵", currentIndex布阵)(
      "listSpriteCha", listSpriteCha)("currentIndex武将", currentIndex武将)("panelContent", panelContent);
}
