/*
 * Computes workshop prices and turns random draws into refine qualities and enchant attributes.
 * Each refine roll passes its draw to a threshold function, and the matching chance function
 * counts every possible draw through that same function, so a changed threshold moves both
 * together. A changed draw range has to be edited in both places. Grades and qualities go through
 * GradeIndex before they index a table or scale a price.
 */
#include "inventory/WorkshopRules.h"

#include <algorithm>
#include <climits>

#include "inventory/ChestRules.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Random.h"

namespace inventory {

namespace {
int Clamp32(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }
const char* kLetters[5] = {"D", "C", "B", "A", "S"};
}  // namespace

int GetEquipAttributeBase品质(int attributeIndex, int 品阶, int 品质) {
  const int g = GradeIndex(品阶);
  const int q = GradeIndex(品质);
  // Top grade with top quality breaks the linear pattern: attribute 1 gives 20 instead of 2 * 9 =
  // 18, and the last group gives 10 instead of 9.
  const bool top = g == 4 && q == 4;
  if (attributeIndex == 0) {
    constexpr int perGrade[5] = {10, 12, 14, 16, 20};
    return (q + 1) * perGrade[g];
  }
  if (attributeIndex == 1) return top ? 20 : 2 * (g + q + 1);
  return top ? 10 : g + q + 1;
}

int ItemAttribute(const DataGoods& g) {
  // Both factors are widened before multiplying, so the products and their sum cannot overflow
  // ahead of the clamp.
  return Clamp32(static_cast<long long>(g.attributeBase品阶) * g.level +
                 static_cast<long long>(g.attributeBase品质) * g.level);
}

int EnhanceCost(int level, int 品阶) {
  // Level 20 at grade index 2 falls in the m = 4 band and costs 20 * 4 * 3 = 240. A negative level
  // costs 0.
  const int m = level <= 4 ? 1 : level <= 19 ? 2 : level <= 39 ? 4 : level <= 59 ? 6 : level <= 79 ? 8 : 10;
  return Clamp32(static_cast<long long>(std::max(level, 0)) * m * (GradeIndex(品阶) + 1));
}

int RefineMoneyCost(int 品阶) { return GradeIndex(品阶) * 50 + 50; }
int RefineGemCost(int 品阶) { return GradeIndex(品阶) + 1; }

int RefineMoneyQuality(int a) { return a <= 84 ? 0 : a <= 94 ? 1 : a <= 99 ? 2 : 3; }

int RefineGemQuality(int a, int vip) {
  // The step lowers every threshold equally, so the gain goes to the top quality: at e = 0 only a
  // draw of 110 gives 4, at e = 5 draws 105 to 110 do.
  const int e = VipStep(vip);
  if (a <= 80 - e) return 0;
  if (a <= 94 - e) return 1;
  if (a <= 104 - e) return 2;
  if (a <= 109 - e) return 3;
  return 4;
}

int RollRefineMoney(Rng& rng) { return RefineMoneyQuality(rng.Range(1, 101)); }
int RollRefineGem(int vip, Rng& rng) { return RefineGemQuality(rng.Range(1, 111), vip); }

void Enchant(DataGoods& g, int attributeNames, Rng& rng) {
  if (!g.listAttribute附加 || g.listAttribute附加->size() < kExtraAttributePlaces)
    g.listAttribute附加 = MakeList<DataAttribute>(kExtraAttributePlaces);
  // A list that is long enough is reused, so old attributes must go first or they would survive in
  // places beyond the new count.
  for (auto& place : *g.listAttribute附加) place = nullptr;
  const int count = rng.Range(1, EnchantMaxCount(g.品阶) + 1);
  const int quality = GradeIndex(g.品质);
  for (int i = 0; i < count && i < static_cast<int>(g.listAttribute附加->size()); ++i) {
    const int attributeIndex = rng.Range(0, attributeNames);
    const int lvl = rng.Range(0, quality + 1);
    (*g.listAttribute附加)[i] =
        std::make_shared<DataAttribute>(attributeIndex, GetEquipAttributeBase品质(attributeIndex, g.品阶, lvl), lvl);
  }
}

std::array<double, 5> RefineMoneyChances() {
  std::array<double, 5> c{};
  for (int a = 1; a <= 100; ++a) c[RefineMoneyQuality(a)] += 1.0;
  return c;
}

std::array<double, 5> RefineGemChances(int vip) {
  std::array<double, 5> c{};
  // Each of the 110 draws weighs 100/110 percent, so the five chances add up to 100 apart from
  // rounding.
  for (int a = 1; a <= 110; ++a) c[RefineGemQuality(a, vip)] += 100.0 / 110.0;
  return c;
}

std::string RefineChanceText(const std::array<double, 5>& chances) {
  std::string s;
  for (int q = 0; q < 5; ++q)
    if (chances[q] > 0) s += std::string(s.empty() ? "" : " ") + kLetters[q] + " " + PercentText(chances[q]);
  return s;
}

int EnchantCost(int 品阶) { return GradeIndex(品阶) * 50 + 50; }
int EnchantMaxCount(int 品阶) { return GradeIndex(品阶) + 1; }

std::string CostMoneyText(int money) { return "需银两: " + std::to_string(money); }
std::string CostGemText(int gem) { return "需宝石: " + std::to_string(gem); }

}  // namespace inventory
