// The battle's statistics on the result panel: a table with one row per general and per
// legion (damage dealt and taken, heals, kills, dodges, blocks), each number over a bar scaled
// to its column's largest; "战斗统计" opens the same table on a page of its own, larger and with
// the enemy side's row.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

struct BattleStats;

class BattleStatsView : public Component {
  LEGIONS_COMPONENT(BattleStatsView)
 public:
  Node* table = nullptr;      // on the result panel, filled each time the panel shows
  Node* page = nullptr;       // the page behind bt统计, hidden until pressed
  Node* pageTable = nullptr;
  Button* bt统计 = nullptr;
  Button* btClose = nullptr;  // closes the page

  void OnCreate() override;
  void OnShow() override;
  void OpenPage();
  void Reflect(Fields& f) override;
};

// Fills holder (emptied first) with the table; full adds the enemy row and larger type.
void FillStatsTable(Node& holder, const BattleStats& stats, bool full);
