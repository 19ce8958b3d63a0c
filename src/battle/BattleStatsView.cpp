/*
 * Builds the battle's statistics table out of interface nodes and opens or closes the larger copy
 * of it. FillStatsTable drops the holder's old content, picks the rows to show, finds the largest
 * value of each column, then lays out a heading and one line per unit. The result is a snapshot:
 * OnShow and OpenPage fill it anew from the battle's stats, and it does not follow later changes
 * by itself.
 */
#include "battle/BattleStatsView.h"

#include <algorithm>
#include <array>
#include <string>

#include "battle/BattleContext.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "state/Game.h"

namespace {

// One index means the same column in kColumns, kBars and Values, so a column that is added or
// moved must change in all three, as must the literal 6 in the table and row widths.
constexpr std::array<const char*, 6> kColumns = {"伤害", "承伤", "治疗", "击杀", "闪避", "格挡"};
constexpr std::array<Color, 6> kBars = {Color{0.80f, 0.30f, 0.20f, 1}, Color{0.55f, 0.40f, 0.30f, 1},
                                        Color{0.25f, 0.70f, 0.35f, 1}, Color{0.85f, 0.65f, 0.15f, 1},
                                        Color{0.30f, 0.55f, 0.85f, 1}, Color{0.55f, 0.55f, 0.60f, 1}};

std::array<std::int64_t, 6> Values(const UnitStats& s) { return {s.dealt, s.taken, s.heals, s.kills, s.dodges, s.blocks}; }

}  // namespace

void FillStatsTable(Node& holder, const BattleStats& stats, bool full) {
  for (auto& child : holder.children())
    if (!child->Destroyed()) holder.world().Destroy(*child);
  std::vector<const UnitStats*> rows;
  for (const UnitStats& s : stats.rows)
    if (full || s.kind != "敌军") rows.push_back(&s);
  const float nameWidth = full ? 300.0f : 240.0f, cell = full ? 250.0f : 190.0f, rowHeight = full ? 56.0f : 40.0f;
  const float type = full ? 30.0f : 24.0f;
  // The maxima come from the rows being shown, so leaving out the enemy row can lengthen the other
  // bars.
  std::array<std::int64_t, 6> most{};
  for (const UnitStats* s : rows) {
    const auto v = Values(*s);
    for (std::size_t c = 0; c < v.size(); ++c) most[c] = std::max(most[c], v[c]);
  }
  // The extra row is the heading: three units at a row height of 40 make a table 160 high.
  Node& table = ui::Box(holder, "Rows", {{0, 0}, {nameWidth + cell * 6, rowHeight * (rows.size() + 1)}});
  ui::Label(table, "Head名称", "", {{0, 0}, {nameWidth, rowHeight}}, type, Align::Left, ui::palette::TextDim);
  for (std::size_t c = 0; c < kColumns.size(); ++c)
    ui::Label(table, std::string("Head") + kColumns[c], kColumns[c], {{nameWidth + cell * c, 0}, {cell, rowHeight}}, type,
              Align::Centre, ui::palette::TextDim);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const UnitStats& s = *rows[r];
    const float y = rowHeight * (r + 1);
    Node& row = ui::Box(table, "Row" + std::to_string(r), {{0, y}, {nameWidth + cell * 6, rowHeight}});
    const Color nameColor = s.kind == "武将" ? ui::palette::Gold : s.kind == "敌军" ? ui::palette::Warning : ui::palette::TextLight;
    ui::Label(row, "Name", s.name + (s.kind == "军团" ? " (军团)" : ""), {{0, 0}, {nameWidth, rowHeight}}, type, Align::Left,
              nameColor);
    const auto v = Values(s);
    for (std::size_t c = 0; c < v.size(); ++c) {
      const float x = nameWidth + cell * c + 6, width = cell - 12;
      // A value of 50 in a column whose largest is 200 gives 0.25; in the compact table the usable
      // width is 190 - 12 = 178, so the bar is 44.5 wide. A column whose largest is 0 gets share
      // 0, which avoids the division and draws no bar.
      const float share = most[c] > 0 ? static_cast<float>(v[c]) / static_cast<float>(most[c]) : 0.0f;
      Image& back = ui::Panel(row, std::string("Back") + kColumns[c], {{x, 6}, {width, rowHeight - 12}}, Color{0, 0, 0, 0.35f});
      back.blocksInput = false;
      if (share > 0) {
        Image& bar = ui::Panel(row, std::string("Bar") + kColumns[c], {{x, 6}, {width * share, rowHeight - 12}}, kBars[c]);
        bar.blocksInput = false;
      }
      ui::Label(row, std::string("Value") + kColumns[c], std::to_string(v[c]), {{x, 0}, {width, rowHeight}}, type,
                Align::Centre, ui::palette::TextLight);
    }
  }
}

void BattleStatsView::OnCreate() {
  if (bt统计) bt统计->AddListener([this] { OpenPage(); });
  if (btClose)
    btClose->AddListener([this] {
      game::Click();
      if (page) page->SetActive(false);
    });
}

void BattleStatsView::OnShow() {
  if (const BattleContext* battle = BattleOf(world()); battle && table) FillStatsTable(*table, battle->stats, false);
}

void BattleStatsView::OpenPage() {
  game::Click();
  const BattleContext* battle = BattleOf(world());
  // Without a battle or either page node, the press has no effect beyond the click.
  if (!battle || !page || !pageTable) return;
  FillStatsTable(*pageTable, battle->stats, true);
  page->SetActive(true);
}

void BattleStatsView::Reflect(Fields& f) {
  f("table", table)("page", page)("pageTable", pageTable)("bt统计", bt统计)("btClose", btClose);
}
