// Recomputing the attribute totals of the whole roster, as the start of the main screen
// does: five generals and nine legions, each wearing nine items with seven filled enchant
// places (and a sword for the generals). Goal: well under one frame (1 ms) on one core, so
// the start of the main screen and every page change stay unnoticed.
#include <benchmark/benchmark.h>

#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "state/Content.h"

namespace {

Ref<DataGoods> Item(int slot, int level) {
  auto extras = MakeList<DataAttribute>();
  for (int i = 0; i < 7; ++i) extras->push_back(std::make_shared<DataAttribute>((slot + i) % 9, 5 + i, i % 5));
  if (slot == 1)
    return std::make_shared<DataGoods>("武器", "剑", false, 1, "黄金剑", level, 4, 3, 20, 8, 1, 600, 1.0f, 2.0f, "攻速",
                                       0.5f, extras);
  return std::make_shared<DataGoods>("盔甲", "盔甲", false, 1, "铂金盔甲", level, 3, 2, 8, 3, slot, 231, extras);
}

void Dress(DataCha& c) {
  for (int slot = 0; slot < 9; ++slot) (*c.listEquip)[slot] = Item(slot, 20 + slot);
}

void BM_WholeRosterTotals(benchmark::State& state) {
  std::vector<std::string> problems;
  const Content content = Content::Load(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", problems);
  if (!problems.empty()) {
    state.SkipWithError(problems.front().c_str());
    return;
  }
  List<DataCha> generals, legions;
  for (const GeneralKind& g : content.generals) {
    generals.push_back(NewGeneral(g.name));
    generals.back()->level = 60;
    Dress(*generals.back());
  }
  for (const LegionKind* l : content.RecruitableLegions(false)) {
    legions.push_back(NewLegion(DataCha(l->name, l->hp, l->attack, l->defence, l->attackDistance)));
    legions.back()->level = 60;
    Dress(*legions.back());
  }
  for (auto _ : state) {
    for (auto& g : generals) ComputeGeneralTotals(content, *g);
    for (auto& l : legions) ComputeLegionTotals(*l);
    benchmark::DoNotOptimize((*generals[0]->listAttribute)[0]->attribute);
  }
}
BENCHMARK(BM_WholeRosterTotals);

}  // namespace

BENCHMARK_MAIN();
