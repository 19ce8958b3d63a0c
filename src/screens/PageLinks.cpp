#include "screens/PageLinks.h"

#include "battle/布阵.h"
#include "inventory/GoodsCtl.h"
#include "roster/TeamCtl.h"
#include "roster/TeamEquipSkill.h"
#include "roster/Team军团Chose.h"
#include "roster/军团Ctl.h"
#include "roster/军团EquipSkill.h"
#include "shell/MainScreen.h"
#include "state/GameManager.h"

void LinkPages(MainScreen& screen) {
  MainPages& p = screen.pages;
  TeamCtl* team = p.team;
  军团Ctl* legions = p.legions;

  // An empty formation slot: the general page in its add mode for that slot.
  if (p.formation && team)
    p.formation->onOpenAdd = [team](int slot) {
      team->Show();
      team->Refresh添加Panel("布阵", slot);
    };
  // The general page's legion button: the legion page in choice mode for that general.
  if (team && team->team军团Chose && legions)
    team->team军团Chose->onChooseLegion = [legions](int general) {
      legions->Show();
      legions->Refresh添加Panel("军团添加", general);
    };
  // An equipment slot of either page opens its item in the one details panel.
  if (GoodsCtl* details = p.itemDetails) {
    auto open = [details](ListRef<DataGoods> list, int index, const std::string& from) {
      details->Open(std::move(list), index, from);
    };
    if (team && team->teamEquipSKill) team->teamEquipSKill->onOpenItem = open;
    if (legions && legions->equipSkill军团) legions->equipSkill军团->onOpenItem = open;
  }

  // Every stored total is brought up to date at the first frame, generals before legions.
  GameManager& gm = screen.gameManager;
  if (team) gm.onInit所有数据.push_back([team] { team->Init所有数据(); });
  if (legions) gm.onInit所有数据.push_back([legions] { legions->Init所有数据(); });

  gm.teamCtl = team;
  gm.军团Ctl = legions;
  gm.goodsCtl = p.itemDetails;
  gm.vipCtl = p.vip;
}
