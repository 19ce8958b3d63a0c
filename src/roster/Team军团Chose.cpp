#include "roster/Team军团Chose.h"

#include "roster/RosterContext.h"
#include "roster/军团Ctl.h"

namespace {
constexpr int kLegionTeamLevel = 5;  // the team level from which generals lead legions
}

void Team军团Chose::OnCreate() {
  if (bt军团选择) bt军团选择->AddListener([this] { OnButton军团选择(); });
}

void Team军团Chose::SetData(int tempIndex) {
  indexTeam = tempIndex;
  if (roster::Empty(roster::Generals())) return;
  RefreshUI();
}

void Team军团Chose::RefreshUI() {
  DataCha* g = roster::GeneralAt(indexTeam);
  if (!g) return;
  roster::SetText(text当前军团, CurrentLegionText(*g));
  roster::SetText(text军团数量, LegionSizeText(*g));
}

void Team军团Chose::OnButton军团选择() {
  if (!roster::GeneralAt(indexTeam)) return;
  if (roster::Player().levelTeam < kLegionTeamLevel) {
    roster::Refuse("5级后才可以带领军团");
    return;
  }
  if (roster::Empty(roster::Legions())) {
    roster::Refuse("当前还未招募军团");
    return;
  }
  if (auto* legions = GameManager::Instance ? GameManager::Instance->军团Ctl : nullptr) {
    legions->Show();
    legions->Refresh添加Panel("军团添加", indexTeam);
  }
  roster::Click();
}

void Team军团Chose::Reflect(Fields& f) {
  f("text当前军团", text当前军团)("text军团数量", text军团数量)("bt军团选择", bt军团选择)("indexTeam", indexTeam);
}
