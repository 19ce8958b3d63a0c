/*
 * Checks the recruit rules against the shipped content, with no game running. A price comes from
 * two inputs, the kind of candidate and whether the free recruit of that kind is used up, and the
 * same price value then feeds both button texts. The remaining tests fix what those rules stand
 * on: the template order that gives each legion its place, and the starting values of a freshly
 * built general or legion record.
 */
#include <gtest/gtest.h>

#include "roster/RecruitRules.h"
#include "support/ShippedContent.h"

namespace {

// For a general the candidate name only labels the trace, as GeneralPrice takes no name. For a
// legion it is looked up and dereferenced, so it must be one the shipped content knows.
struct PriceCase {
  const char* candidate;
  bool isGeneral;
  bool freeUsed;
  int money, gem;
  const char* moneyText;
  const char* gemText;
};

// 胖龙 costs 300000 or 200 once the free recruit is gone, while 狼战士 and 恶魔 cost 500000 or 500 even
// before that. Silver is written in units of 万, so 500000 reads 50万; gems are written in full.
TEST(RecruitPrice, FollowsTheFreeRecruitKeysAndThePremiumLegions) {
  const PriceCase cases[] = {
      {"关羽", true, false, 0, 0, "需银两: 0", "需宝石: 0"},
      {"关羽", true, true, 500000, 500, "需银两: 50万", "需宝石: 500"},
      {"尖刺龟", false, false, 0, 0, "需银两: 0", "需宝石: 0"},
      {"胖龙", false, true, 300000, 200, "需银两: 30万", "需宝石: 200"},
      {"狼战士", false, false, 500000, 500, "需银两: 50万", "需宝石: 500"},
      {"恶魔", false, false, 500000, 500, "需银两: 50万", "需宝石: 500"},
      {"神箭手", false, true, 500000, 500, "需银两: 50万", "需宝石: 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + (c.freeUsed ? " after the free recruit" : " first"));
    const RecruitPrice p = c.isGeneral ? GeneralPrice(ShippedContent(), c.freeUsed)
                                     : LegionPrice(ShippedContent(), *ShippedContent().Legion(c.candidate), c.freeUsed);
    EXPECT_EQ(p.money, c.money);
    EXPECT_EQ(p.gem, c.gem);
    EXPECT_EQ(RecruitMoneyText(p), c.moneyText);
    EXPECT_EQ(RecruitGemText(p), c.gemText);
  }
}

// Order matters because the recruit page picks a template by button position. The trial kind comes
// last, at index 9, so showing it moves none of the nine before it.
TEST(RecruitCandidates, LegionsStandInTemplateOrderAndTheTrialKindOnlyForDevelopers) {
  const Content& content = ShippedContent();
  const char* order[] = {"尖刺龟", "蟹将军", "史莱姆", "骷髅怪", "蝙蝠", "胖龙", "狼战士", "恶魔", "神箭手"};
  const auto players = content.RecruitableLegions(false);
  ASSERT_EQ(players.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(players[i]->name, order[i]);
  EXPECT_EQ(players[8]->attackDistance, 10);
  const auto developers = content.RecruitableLegions(true);
  ASSERT_EQ(developers.size(), 10u);
  EXPECT_EQ(developers[9]->name, "石像鬼");
  ASSERT_EQ(content.generals.size(), 5u);
  EXPECT_EQ(content.generals[4].special, "命中 破击");
}

TEST(NewRecords, StartAsARecruitDoes) {
  auto g = NewGeneral("赵云");
  EXPECT_EQ(g->name, "赵云");
  EXPECT_EQ(g->level, 1);
  EXPECT_EQ(g->剩余点数, 5);
  EXPECT_FLOAT_EQ(g->attackSpeed, 1.0f);
  EXPECT_FLOAT_EQ(g->attackDistance, 2.0f);
  EXPECT_EQ(g->type攻击类型, "近战");
  ASSERT_EQ(g->listAttribute->size(), 9u);
  // Each attribute entry carries its own position.
  for (int i = 0; i < 9; ++i) EXPECT_EQ((*g->listAttribute)[i]->attributeIndex, i);
  EXPECT_EQ(g->listEquip->size(), 9u);
  EXPECT_EQ(g->listSkill->size(), 1u);
  EXPECT_FALSE(g->is军团);
  EXPECT_FALSE(g->name军团.has_value());

  // The arguments after the name are the growth of life, attack and defence, then the attack
  // distance, as the checks below show.
  const DataCha archer("神箭手", 20, 3, 2, 10.0f);
  auto l = NewLegion(archer);
  EXPECT_EQ(l->name, "神箭手");
  EXPECT_EQ(l->level, 1);
  EXPECT_EQ(l->品阶, 0);
  EXPECT_EQ(l->currentHP成长, 20);
  EXPECT_EQ(l->currentAT成长, 3);
  EXPECT_EQ(l->currentDF成长, 2);
  EXPECT_FLOAT_EQ(l->attackSpeed, 1.0f);  // templates carry 0
  EXPECT_FLOAT_EQ(l->attackDistance, 10.0f);
  EXPECT_EQ(l->listEquip->size(), 9u);
  EXPECT_EQ(l->listSkill, nullptr);
  EXPECT_FALSE(l->isChose);
}

}  // namespace
