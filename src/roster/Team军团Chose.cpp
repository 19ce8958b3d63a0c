/*
 * Shows which legion the general at indexTeam leads and passes a press on to onChooseLegion with
 * that index. The choice itself is made elsewhere; the texts follow through SetData or a unit
 * notice.
 */
#include "roster/Team军团Chose.h"

#include "platform/ui/Layout.h"
#include "roster/RosterRules.h"
#include "state/Game.h"

namespace {
constexpr int kLegionTeamLevel = 5;  // the team level from which generals lead legions
}

void Team军团Chose::OnCreate() {
  if (bt军团选择) bt军团选择->AddListener([this] { OnButton军团选择(); });
}

void Team军团Chose::ListenForChanges() {
  game::Listen(Change::Unit, *this, [this](const Notice& n) {
    // Matches by record address, so notices about other generals or legions are ignored.
    if (n.unit && n.unit == game::GeneralAt(indexTeam)) RefreshUI();
  });
}

void Team军团Chose::SetData(int tempIndex) {
  indexTeam = tempIndex;
  if (game::Empty(game::Generals())) return;
  RefreshUI();
}

void Team军团Chose::RefreshUI() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  ui::SetText(text当前军团, CurrentLegionText(*g));
  ui::SetText(text军团数量, LegionSizeText(*g));
}

void Team军团Chose::OnButton军团选择() {
  if (!game::GeneralAt(indexTeam)) return;
  // The team level is tested first: at level 4 this refusal appears whether or not a legion
  // exists.
  if (game::Player().levelTeam < kLegionTeamLevel) {
    game::Refuse("5级后才可以带领军团");
    return;
  }
  if (game::Empty(game::Legions())) {
    game::Refuse("当前还未招募军团");
    return;
  }
  if (onChooseLegion) onChooseLegion(indexTeam);
  game::Click();
}

void Team军团Chose::Reflect(Fields& f) {
  f("text当前军团", text当前军团)("text军团数量", text军团数量)("bt军团选择", bt军团选择)("indexTeam", indexTeam);
}
