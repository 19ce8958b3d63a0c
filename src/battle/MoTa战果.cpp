#include "battle/MoTa战果.h"

#include "battle/BattleContext.h"
#include "battle/DefeatHint.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "state/Game.h"

namespace {
constexpr Color kVictoryColour{1.0f, 0.84f, 0.35f, 1.0f};
constexpr Color kDefeatColour{1.0f, 0.36f, 0.30f, 1.0f};

// Whether chests won are, or will be, in the bag to open. Loot that waits for a full bag
// cannot be opened, and the panel already says it waits, so the hint must not send the
// player to open it.
bool ChestsToOpen(const DataManager& dm, int chestsThisFight) {
  if (!dm.listDataGoods临时 || dm.listDataGoods临时->empty()) return chestsThisFight > 0;
  if (!dm.listInventory) return false;
  for (const Ref<DataGoods>& goods : *dm.listDataGoods临时)
    if (goods && inventory::HasRoomFor(*dm.listInventory, *goods)) return true;
  return false;
}
}  // namespace

std::string MoTa战果::ReplayLabel(int replayFloor, int foughtFloor) {
  return (replayFloor == foughtFloor ? "重玩第 " : "回到第 ") + std::to_string(replayFloor) + " 层";
}

// Runs only while the end panel is shown; the next-floor button is settled in the frame the
// panel appears, so the first frame after decides.
void MoTa战果::OnFrame(float) {
  if (!moTaPanel || !moTaPanel->bt下一层) return;
  // A replay offers no next floor: its outcome is read from the fight itself.
  const BattleContext* battle = BattleOf(moTaPanel->world());
  const bool replay = battle && battle->Replay();
  const bool victory = replay ? battle->fight && battle->fight->list敌军.empty() : moTaPanel->bt下一层->node().activeSelf();
  if (shown_ == static_cast<int>(victory)) return;
  shown_ = static_cast<int>(victory);
  Show(victory);
}

void MoTa战果::Show(bool victory) {
  DataManager* dm = game::Data();
  const BattleContext* battle = BattleOf(moTaPanel->world());
  if (battle && battle->Replay()) {
    // Watching the past: the player's state of today has nothing to say about it.
    if (text结果) {
      text结果->text = std::string("回放 · ") + (battle->replayEnded ? "中途离开" : victory ? kVictory : kDefeat);
      text结果->color = victory ? kVictoryColour : kDefeatColour;
    }
    // The panel's own line under the countdown already says a replay pays nothing.
    if (text提示) text提示->text.clear();
    return;
  }
  if (text结果) {
    text结果->text = victory ? kVictory : kDefeat;
    text结果->color = victory ? kVictoryColour : kDefeatColour;
  }
  if (text提示) {
    text提示->text.clear();
    if (!victory && dm) {
      DefeatFacts facts{&dm->Player(), dm->listTeam.get(), dm->list军团.get(), ChestsToOpen(*dm, moTaPanel->chest)};
      text提示->text = DefeatHint(facts);
    }
  }
  if (text继续本层 && dm) text继续本层->text = ReplayLabel(dm->Player().moTa当前层, dm->层数);
}

void MoTa战果::Reflect(Fields& f) { f("text结果", text结果)("text提示", text提示)("text继续本层", text继续本层); }
