// The records and their JSON form: field names, empty entries, absent values, exact floats
// and the errors of a stored value that does not have the records' shape.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>

#include <algorithm>

#include "platform/core/Log.h"
#include "state/DataManager.h"
#include "state/StateJson.h"

using nlohmann::json;

namespace {

ListRef<DataAttribute> Attributes(int n) {
  auto l = MakeList<DataAttribute>();
  for (int i = 0; i < n; ++i) l->push_back(std::make_shared<DataAttribute>(i, 10 * i));
  return l;
}

Ref<DataGoods> Sword() {
  auto enchants = MakeList<DataAttribute>(7);
  (*enchants)[2] = std::make_shared<DataAttribute>(3, 12, 4);
  return std::make_shared<DataGoods>("武器", "剑", false, 1, "黄金剑", 7, 4, 2, 20, 10, 1, 210, 0.9f, 2.0f, "攻速",
                                     0.5f, enchants);
}

// A state that uses every field, empty entries, absent lists and absent texts.
void FillState(DataManager& dm) {
  dm.listPlayer = MakeList<DataPlayer>();
  dm.listPlayer->push_back(std::make_shared<DataPlayer>(123456, 789, 12, 34, 3, 7, 2, 5));

  dm.listInventory = MakeList<DataGoods>(130);
  (*dm.listInventory)[0] = Sword();
  (*dm.listInventory)[1] = std::make_shared<DataGoods>("宝箱", "弓", true, 99, "宝箱3", 3);
  // A text with every character that needs escaping in JSON.
  (*dm.listInventory)[4] =
      std::make_shared<DataGoods>("主动技能", false, 1, "旋风斩", 20, 100, "引号\"、反斜杠\\、换行\n、制表\t、\x01");
  auto belt = std::make_shared<DataGoods>("腰带", "腰带", true, 2, "黑铁腰带", 1, 0, 0, 50, 10, 0, 0, nullptr);
  (*dm.listInventory)[129] = belt;

  // A freshly recruited general: nine empty equipment slots and one empty skill slot.
  dm.listTeam = MakeList<DataCha>();
  dm.listTeam->push_back(std::make_shared<DataCha>("赵云", 1, 0, 0, 0, 5, 1.0f, 2.0f, "近战", Attributes(9),
                                                   MakeList<DataGoods>(9), MakeList<DataGoods>(1), false, 0, 0,
                                                   false, std::nullopt));
  auto equip = MakeList<DataGoods>(9);
  (*equip)[1] = Sword();
  (*equip)[8] = belt;  // the same object in two places is written twice, by value
  auto skills = MakeList<DataGoods>(1);
  (*skills)[0] = std::make_shared<DataGoods>("主动技能", false, 1, "命疗术", 20, 30, "恢复");
  dm.listTeam->push_back(std::make_shared<DataCha>("关羽", 9, 1, 2, 3, 4, 0.75f, 10.0f, "远程", Attributes(9),
                                                   equip, skills, true, -22, -6, true, "神箭手"));
  // Absent lists and an empty list are different things.
  auto bare = std::make_shared<DataCha>();
  bare->listEquip = MakeList<DataGoods>();
  dm.listTeam->push_back(bare);

  dm.list军团 = MakeList<DataCha>();
  dm.list军团->push_back(std::make_shared<DataCha>("神箭手", 3, 2, 20, 3, 2, 60, 9, 6, 1.0f, 10.0f, Attributes(9),
                                                   MakeList<DataGoods>(9), true));

  dm.list布阵 = std::make_shared<StrList>(15);
  (*dm.list布阵)[7] = "关羽";

  dm.listVip = MakeList<DataVip>();
  for (int i = 0; i < 20; ++i)
    dm.listVip->push_back(std::make_shared<DataVip>(i + 1, i * 10, "腰带", i % 2 == 1, i < 3));
}

json Reparse(const json& j) { return json::parse(j.dump()); }

// Every list of dm stored as text, as a save does, and read back into another data owner.
void RoundTrip(const DataManager& from, DataManager& to) {
  for (const auto& key : DataManager::SaveKeys()) KeyFromText(to, key, KeyToText(from, key));
}

// The message of the StateFormatError that reading raises, or "accepted".
template <class Load>
std::string Refusal(Load&& load) {
  try {
    load();
    return "accepted";
  } catch (const StateFormatError& e) {
    return e.what();
  }
}

TEST(RecordsTest, PlayerConstructorTakesCurrentFloorBeforeHighest) {
  DataPlayer p(1, 2, 3, 4, /*current*/ 3, /*highest*/ 7, 5, 6);
  EXPECT_EQ(p.moTa最高层, 7);
  EXPECT_EQ(p.moTa当前层, 3);
  EXPECT_EQ(p.vip, 5);
  EXPECT_EQ(p.广告次数, 6);
}

TEST(RecordsTest, CombatValuesShareTheirAttributeList) {
  auto attributes = Attributes(9);
  DataCha unit(0.8f, 2.0f, attributes);
  (*unit.listAttribute)[0]->attribute = 999;
  EXPECT_EQ((*attributes)[0]->attribute, 999);
  EXPECT_EQ(unit.listAttribute.get(), attributes.get());
}

TEST(StateJsonTest, MemberNamesAreTheFieldNames) {
  auto names = [](const json& j) {
    std::set<std::string> out;
    for (const auto& [k, v] : j.items()) out.insert(k);
    return out;
  };
  using Names = std::set<std::string>;
  EXPECT_EQ(names(ToJson(DataPlayer())),
            (Names{"money", "gem", "levelTeam", "exp", "moTa最高层", "moTa当前层", "vip", "广告次数"}));
  EXPECT_EQ(names(ToJson(DataAttribute())), (Names{"attributeIndex", "attribute", "attributeLevel"}));
  EXPECT_EQ(names(ToJson(DataGoods())),
            (Names{"type类型", "type种类", "isStackable", "amount", "name", "level", "品阶", "品质", "attributeIndex",
                   "attributeBase品阶", "attributeBase品质", "attribute", "price", "attackSpeed", "attackDistance",
                   "attribute特殊Type", "attribute特殊", "listAttribute附加", "触发百分比", "伤害百分比", "描述"}));
  EXPECT_EQ(names(ToJson(DataCha())),
            (Names{"name", "level", "体质", "力量", "耐力", "剩余点数", "attackSpeed", "attackDistance", "type攻击类型",
                   "listAttribute", "listEquip", "listSkill", "is布阵", "x", "z", "is军团", "name军团", "品阶",
                   "baseHP", "baseAT", "baseDF", "currentHP成长", "currentAT成长", "currentDF成长", "isChose"}));
  EXPECT_EQ(names(ToJson(DataVip())), (Names{"vip", "count", "type种类", "isAttribute", "is已领取"}));
  EXPECT_EQ(names(ToJson(Data排行榜())), (Names{"name", "level", "moTa层数", "vip", "is有过记录"}));

  // Absent texts and lists are null, not missing and not empty.
  json goods = ToJson(DataGoods());
  EXPECT_TRUE(goods["name"].is_null());
  EXPECT_TRUE(goods["listAttribute附加"].is_null());
}

TEST(StateJsonTest, RoundTripKeepsEveryValueListLengthAndEmptyEntry) {
  DataManager saved, loaded, loadedFromTree;
  FillState(saved);
  RoundTrip(saved, loaded);
  EXPECT_EQ(StateToJson(loaded), StateToJson(saved));
  // The stored text is the JSON of the records, and the tree form reads the same.
  for (const auto& key : DataManager::SaveKeys()) {
    EXPECT_EQ(json::parse(KeyToText(saved, key)), KeyToJson(saved, key)) << key;
    KeyFromJson(loadedFromTree, key, Reparse(KeyToJson(saved, key)));
    KeyFromText(loadedFromTree, key, KeyToJson(saved, key).dump(2));  // members in another order, spaced
  }
  EXPECT_EQ(StateToJson(loadedFromTree), StateToJson(saved));
  EXPECT_EQ((*loaded.listInventory)[4]->描述, (*saved.listInventory)[4]->描述);

  const DataCha& recruit = *(*loaded.listTeam)[0];
  ASSERT_EQ(recruit.listEquip->size(), 9u);
  for (const auto& slot : *recruit.listEquip) EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(recruit.listSkill->size(), 1u);
  EXPECT_EQ((*recruit.listSkill)[0], nullptr);
  EXPECT_EQ(recruit.name军团, std::nullopt);

  const DataGoods& sword = *(*loaded.listInventory)[0];
  ASSERT_EQ(sword.listAttribute附加->size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ((*sword.listAttribute附加)[i] == nullptr, i != 2) << i;
  EXPECT_EQ((*sword.listAttribute附加)[2]->attributeLevel, 4);
  EXPECT_EQ((*loaded.listInventory)[129]->listAttribute附加, nullptr);
  EXPECT_EQ((*loaded.listInventory)[4]->type种类, std::nullopt);

  ASSERT_EQ(loaded.listInventory->size(), 130u);
  EXPECT_EQ((*loaded.listInventory)[2], nullptr);

  const DataCha& bare = *(*loaded.listTeam)[2];
  EXPECT_EQ(bare.listAttribute, nullptr);
  EXPECT_EQ(bare.listSkill, nullptr);
  ASSERT_NE(bare.listEquip, nullptr);
  EXPECT_TRUE(bare.listEquip->empty());

  ASSERT_EQ(loaded.list布阵->size(), 15u);
  EXPECT_EQ((*loaded.list布阵)[7], "关羽");
  EXPECT_EQ((*loaded.list布阵)[6], std::nullopt);
  EXPECT_EQ((*loaded.listVip)[2]->is已领取, true);
  EXPECT_EQ((*loaded.listTeam)[1]->x, -22);
}

TEST(StateJsonTest, FloatsReadBackBitForBit) {
  const float awkward[] = {0.1f,
                           0.3f,
                           1.0f / 3.0f,
                           1e-38f,
                           3.4e38f,
                           FLT_MAX,
                           FLT_MIN,
                           FLT_TRUE_MIN,
                           std::nextafter(FLT_MIN, 0.0f),  // the largest denormal
                           -0.0f,
                           16777216.0f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  for (float f : awkward) {
    DataManager saved, loaded;
    FillState(saved);
    (*saved.listInventory)[0]->attackSpeed = f;
    (*saved.listInventory)[0]->attribute特殊 = -f;
    (*saved.listTeam)[1]->attackDistance = f;
    RoundTrip(saved, loaded);
    auto bits = [](float x) {
      std::uint32_t b;
      std::memcpy(&b, &x, sizeof b);
      return b;
    };
    EXPECT_EQ(bits((*loaded.listInventory)[0]->attackSpeed), bits(f)) << f;
    EXPECT_EQ(bits((*loaded.listInventory)[0]->attribute特殊), bits(-f)) << f;
    EXPECT_EQ(bits((*loaded.listTeam)[1]->attackDistance), bits(f)) << f;
  }
  // Not a number has no JSON form of its own; it must still survive a save.
  DataManager saved, loaded;
  FillState(saved);
  (*saved.listInventory)[0]->attackSpeed = std::numeric_limits<float>::quiet_NaN();
  RoundTrip(saved, loaded);
  EXPECT_TRUE(std::isnan((*loaded.listInventory)[0]->attackSpeed));
}

TEST(StateJsonTest, ValueOfTheWrongShapeIsRefusedWithItsPath) {
  struct Case {
    const char* key;
    const char* pointer;  // where in that key's JSON to change the value
    json value;           // the new value; a discarded value removes the member
    const char* message;
  };
  const json remove = json(json::value_t::discarded);
  const Case cases[] = {
      {"listTeam", "/1/listEquip/1/level", "3", "listTeam[1].listEquip[1].level: expected integer"},
      {"listPlayer", "/0/money", 1.5, "listPlayer[0].money: expected integer"},
      {"listPlayer", "/0/money", 3000000000LL, "listPlayer[0].money: integer out of range"},
      {"listPlayer", "/0/gem", -3000000000LL, "listPlayer[0].gem: integer out of range"},
      {"listInventory", "/0/isStackable", 1, "listInventory[0].isStackable: expected true or false"},
      {"listInventory", "/0/name", 5, "listInventory[0].name: expected text or null"},
      {"listInventory", "/0/attackSpeed", "fast", "listInventory[0].attackSpeed: expected number"},
      {"listInventory", "/0/attackSpeed", 1e39, "listInventory[0].attackSpeed: number out of range"},
      {"listInventory", "/0/listAttribute附加/2/attribute", nullptr,
       "listInventory[0].listAttribute附加[2].attribute: expected integer"},
      {"listInventory", "/3", "宝箱", "listInventory[3]: expected object or null"},
      {"listTeam", "/0/listSkill", json::object(), "listTeam[0].listSkill: expected array or null"},
      {"listTeam", "/1/listEquip/0", 7, "listTeam[1].listEquip[0]: expected object or null"},
      {"listVip", "/3", nullptr, "listVip[3]: expected object, not an empty entry"},
      {"listPlayer", "/0", nullptr, "listPlayer[0]: expected object, not an empty entry"},
      {"listInventory", "/129", remove, "listInventory: expected 130 entries, found 129"},
      {"list布阵", "/3", 4, "list布阵[3]: expected text or null"},
      {"listTeam", "", nullptr, "listTeam: expected array"},
      {"list军团", "", json::object(), "list军团: expected array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DataManager dm;
    FillState(dm);
    json j = KeyToJson(dm, c.key);
    json::json_pointer at(c.pointer);
    if (!c.value.is_discarded()) {
      j[at] = c.value;
    } else if (json& parent = j[at.parent_pointer()]; parent.is_array()) {
      parent.erase(std::stoul(at.back()));
    } else {
      parent.erase(at.back());
    }
    auto before = StateToJson(dm);
    EXPECT_EQ(Refusal([&] { KeyFromJson(dm, c.key, Reparse(j)); }), c.message);
    EXPECT_EQ(Refusal([&] { KeyFromText(dm, c.key, j.dump()); }), c.message);
    EXPECT_EQ(StateToJson(dm), before) << "a refused list must leave the loaded one as it was";
  }
  DataManager dm;
  EXPECT_THROW(KeyFromJson(dm, "listFriends", json::array()), StateFormatError);
  EXPECT_THROW(KeyFromText(dm, "listFriends", "[]"), StateFormatError);
  EXPECT_THROW(KeyToJson(dm, "listFriends"), StateFormatError);
}

// A save from another version of the game may lack a member: the record keeps the member's
// default and the rest of the list loads (a wrong type still refuses it, above).
TEST(StateJsonTest, ARecordLackingAMemberTakesItsDefaultAndTheLogSaysSo) {
  DataManager dm;
  FillState(dm);
  std::string player = KeyToText(dm, "listPlayer");
  const std::string money = "\"money\":123456,";
  ASSERT_NE(player.find(money), std::string::npos);
  player.erase(player.find(money), money.size());
  json vip = KeyToJson(dm, "listVip");
  vip[3].erase("is已领取");
  vip[4].erase("is已领取");
  const int gem = dm.Player().gem;

  Log::ClearHistory();
  DataManager loaded;
  KeyFromText(loaded, "listPlayer", player);
  KeyFromJson(loaded, "listVip", vip);
  EXPECT_EQ(loaded.Player().money, DataPlayer{}.money);
  EXPECT_EQ(loaded.Player().gem, gem);
  EXPECT_EQ((*loaded.listVip)[3]->is已领取, DataVip{}.is已领取);
  EXPECT_EQ((*loaded.listVip)[5]->is已领取, (*dm.listVip)[5]->is已领取);
  const auto& log = Log::History();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("saved listPlayer: 1 record(s) lack money; they take its default") != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("saved listVip: 2 record(s) lack is已领取; they take its default") != std::string::npos;
  }));
}

// Edits of the stored text itself, as a damaged or hand-edited file would have them.
TEST(StateJsonTest, StoredTextThatIsNotTheRecordsIsRefused) {
  struct Case {
    const char* key;
    const char* find;
    const char* replace;
    const char* message;  // a prefix of the message
  };
  const Case cases[] = {
      {"listPlayer", "\"money\":123456", "\"money\":1.5", "listPlayer[0].money: expected integer"},
      {"listPlayer", "\"money\":123456", "\"money\":1e3", "listPlayer[0].money: expected integer"},
      {"listPlayer", "\"money\":123456", "\"money\":2147483648", "listPlayer[0].money: integer out of range"},
      {"listPlayer", "\"money\":123456", "\"money\":0123456", "listPlayer: not JSON at byte"},
      {"listPlayer", "\"money\":123456", "\"money\":-", "listPlayer: not JSON at byte"},
      {"listTeam", "\"isChose\":false}", "\"isChose\":fals}", "listTeam: not JSON at byte"},
      {"listTeam", "\"is布阵\":true", "\"is布阵\":\"true\"", "listTeam[1].is布阵: expected true or false"},
      {"listTeam", "\"赵云\"", "\"\xff\xfe\"", "listTeam: not JSON at byte"},
      {"listTeam", "\"赵云\"", "\"\xe8\xb5\"", "listTeam: not JSON at byte"},
      {"listTeam", "\"attackSpeed\":0.75", "\"attackSpeed\":\"NaN!\"", "listTeam[1].attackSpeed: expected number"},
      {"listTeam", "\"attackSpeed\":0.75", "\"attackSpeed\":1e999", "listTeam[1].attackSpeed: number out of range"},
      {"list布阵", "\"关羽\"", "关羽", "list布阵: not JSON at byte"},
      {"listVip", "]", "]]", "listVip: not JSON at byte"},
      {"listVip", "[", "", "listVip: not JSON at byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.replace);
    DataManager dm;
    FillState(dm);
    std::string text = KeyToText(dm, c.key);
    auto at = text.find(c.find);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.find), c.replace);
    std::string refusal = Refusal([&] { KeyFromText(dm, c.key, text); });
    EXPECT_EQ(refusal.rfind(c.message, 0), 0u) << refusal;
  }
  // Cut anywhere, the text of a full list is refused, never half read.
  DataManager dm;
  FillState(dm);
  const std::string team = KeyToText(dm, "listTeam");
  const json before = KeyToJson(dm, "listTeam");
  for (std::size_t cut = 0; cut < team.size(); cut += 7) {
    EXPECT_NE(Refusal([&] { KeyFromText(dm, "listTeam", std::string_view(team).substr(0, cut)); }), "accepted");
  }
  EXPECT_EQ(KeyToJson(dm, "listTeam"), before);
}

}  // namespace

namespace {

// FillState with the far ends of every value: the widest integers, awkward floats, texts
// outside the basic plane and empty texts, an empty roster and empty lists inside records.
void FillFarEnds(DataManager& dm) {
  FillState(dm);
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  dm.Player() = DataPlayer(kMax, kMin, 0, -1, kMin, kMax, 2147483647, -2147483647);

  auto odd = std::make_shared<DataGoods>("武器", "剑", true, kMax, "𠮷野家の剑", kMin, 4, 2, 20, 10, 1, 210,
                                         FLT_MAX, FLT_TRUE_MIN, "", -0.0f, MakeList<DataAttribute>());
  odd->price = kMin;
  odd->描述 = "";
  (*dm.listInventory)[2] = odd;
  const float floats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e20f, 16777216.0f, 0.1f, 1e-7f, FLT_MIN,
                          123456.79f, 1.0f / 3.0f};
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    auto g = std::make_shared<DataGoods>("盔甲", "盔甲", false, 1, "铂金盔甲", 21, 3, 2, 8, 3, 1, 231, Attributes(2));
    g->attackSpeed = floats[i];
    g->attackDistance = -floats[i];
    g->attribute特殊 = floats[(i + 1) % std::size(floats)];
    (*dm.listInventory)[10 + i] = g;
  }

  dm.list军团 = MakeList<DataCha>();  // no legion recruited yet
  (*dm.listTeam)[0]->name = "诸葛亮🀄";
  (*dm.listTeam)[0]->x = kMin;
  (*dm.listTeam)[0]->z = kMax;
  (*dm.list布阵)[0] = "";
  (*dm.list布阵)[14] = "赵云";
}

std::map<std::string, std::string> PinnedTexts() {
  std::ifstream in(LEGIONS_TEST_DIR "/state/saved-records.txt", std::ios::binary);
  std::map<std::string, std::string> texts;
  for (std::string line; std::getline(in, line);) {
    auto tab = line.find('\t');
    if (tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return texts;
}

}  // namespace

// The stored text is what older saves hold: it must stay byte for byte what it was, and
// every form older versions wrote must still read to the same lists.
TEST(StateJsonTest, StoredTextStaysAsSavesHoldIt) {
  DataManager dm;
  FillFarEnds(dm);
  const auto pinned = PinnedTexts();
  ASSERT_EQ(pinned.size(), DataManager::SaveKeys().size());
  for (const std::string& key : DataManager::SaveKeys()) {
    SCOPED_TRACE(key);
    const std::string& text = pinned.at(key);
    EXPECT_EQ(KeyToText(dm, key), text);

    DataManager loaded;
    std::vector<std::string> refused;
    KeyFromText(loaded, key, text, &refused);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(KeyToText(loaded, key), text);

    // The same records as a general JSON writer puts them: members in name order, spaced,
    // every character outside ASCII escaped (the far plane as surrogate pairs).
    DataManager fromTree;
    KeyFromText(fromTree, key, json::parse(text).dump(2, ' ', true));
    EXPECT_EQ(KeyToText(fromTree, key), text);
  }
  // A float written the short way round still reads to the same bits.
  DataManager loaded;
  KeyFromText(loaded, "listInventory", pinned.at("listInventory"));
  EXPECT_TRUE(std::isnan((*loaded.listInventory)[10]->attackSpeed));
  EXPECT_TRUE(std::signbit((*loaded.listInventory)[2]->attribute特殊));
  EXPECT_EQ((*loaded.listInventory)[2]->attackDistance, FLT_TRUE_MIN);
  EXPECT_EQ((*loaded.listInventory)[2]->name, "𠮷野家の剑");
  ASSERT_NE((*loaded.listInventory)[2]->listAttribute附加, nullptr);
  EXPECT_TRUE((*loaded.listInventory)[2]->listAttribute附加->empty());
}

// The loot that waits for room in the bag, as older versions kept it beside the saves.
TEST(StateJsonTest, WaitingLootKeptByOlderVersionsStillReads) {
  const char* kept =
      R"([{"amount":3,"attackDistance":0.0,"attackSpeed":0.0,"attribute":0,"attributeBase品质":0,)"
      R"("attributeBase品阶":0,"attributeIndex":0,"attribute特殊":0.0,"attribute特殊Type":null,"isStackable":true,)"
      R"("level":0,"listAttribute附加":null,"name":"宝箱2","price":0,"type种类":"弓","type类型":"宝箱",)"
      R"("伤害百分比":0,"品质":0,"品阶":2,"描述":null,"触发百分比":0},null])";
  ListRef<DataGoods> loot = GoodsListFromText(kept);
  ASSERT_EQ(loot->size(), 2u);
  ASSERT_NE((*loot)[0], nullptr);
  EXPECT_EQ((*loot)[0]->amount, 3);
  EXPECT_EQ((*loot)[0]->name, "宝箱2");
  EXPECT_EQ((*loot)[0]->type种类, "弓");
  EXPECT_EQ((*loot)[0]->品阶, 2);
  EXPECT_TRUE((*loot)[0]->isStackable);
  EXPECT_EQ((*loot)[1], nullptr);
}

// Any valid JSON of the records reads, whoever wrote it: members in another order, escaped
// member names, unknown members however deep, numbers beyond the floats.
TEST(StateJsonTest, AnyValidFormOfTheRecordsReads) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text;
    int money, gem, highest;
  };
  const Case cases[] = {
      {R"([{"gem":2,"money":1,"money":3}])", 3, 2, 0},  // the last of a repeated member holds
      {R"([{"\u006doney":5,"moTa\u6700\u9ad8\u5c42":9}])", 5, 0, 9},
      {R"([{"other":{"a":[1,{"b":null,"c":"]}"}],"d":-1.5e3},"gem":4}])", 0, 4, 0},
      {"[{\"money\":6,\"other\":" + deep + "}]", 6, 0, 0},
      {"\t[ {\r\n\"money\" : -0 , \"gem\":7 } ]\n", 0, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    DataManager dm;
    KeyFromText(dm, "listPlayer", c.text);
    EXPECT_EQ(dm.Player().money, c.money);
    EXPECT_EQ(dm.Player().gem, c.gem);
    EXPECT_EQ(dm.Player().moTa最高层, c.highest);
  }
  // Beyond the doubles a number is an infinity (out of a float's range) or a signed zero.
  ListRef<DataCha> tiny = CharsFromText(R"([{"attackSpeed":-1e-400,"attackDistance":0.0000001e-999}])");
  EXPECT_EQ((*tiny)[0]->attackSpeed, 0.0f);
  EXPECT_TRUE(std::signbit((*tiny)[0]->attackSpeed));
  EXPECT_EQ((*tiny)[0]->attackDistance, 0.0f);
  EXPECT_THROW(CharsFromText(R"([{"attackSpeed":1e400}])"), StateFormatError);
  // A lone half of a surrogate pair is no character.
  EXPECT_THROW(CharsFromText(R"([{"name":"\ud800"}])"), StateFormatError);
  EXPECT_THROW(CharsFromText(R"([{"name":"\udc00\ud800"}])"), StateFormatError);
  EXPECT_EQ((*CharsFromText(R"([{"name":"\ud842\udfb7"}])"))[0]->name, "𠮷");
}

// Loading a save, a value of the wrong shape costs what holds it, however it is nested,
// and reading goes on right after it.
TEST(StateJsonTest, ALoadSkipsABadValueWholeAndReadsOn) {
  DataManager dm;
  FillState(dm);
  std::string team = KeyToText(dm, "listTeam");
  const std::string level = "\"level\":9";
  ASSERT_NE(team.find(level), std::string::npos);
  team.replace(team.find(level), level.size(), R"("level":[1,{"x":"],}"}])");
  std::string formation = KeyToText(dm, "list布阵");
  formation.replace(formation.find("null"), 4, R"({"a":[1,"\"]"]})");

  DataManager loaded;
  std::vector<std::string> refused;
  KeyFromText(loaded, "listTeam", team, &refused);
  KeyFromText(loaded, "list布阵", formation, &refused);
  EXPECT_EQ(refused, (std::vector<std::string>{"listTeam[1].level: expected integer",
                                               "list布阵[0]: expected text or null"}));
  const DataCha& guan = *(*loaded.listTeam)[1];
  EXPECT_EQ(guan.level, DataCha{}.level);  // the bad member alone takes its default
  EXPECT_EQ(guan.name, "关羽");
  EXPECT_EQ(guan.x, -22);
  EXPECT_EQ(KeyToJson(loaded, "list布阵"), KeyToJson(dm, "list布阵"));
}

// A text that is not valid UTF-8 cannot be stored as it is: its broken bytes become U+FFFD and
// the rest of the text and of the save is kept.
TEST(StateJsonTest, BrokenBytesInATextAreStoredAsReplacementCharacters) {
  DataManager dm;
  FillState(dm);
  (*dm.listTeam)[0]->name = "\xff赵\xe8\xb5";
  const std::string text = KeyToText(dm, "listTeam");
  EXPECT_NE(text.find("\"name\":\"\xEF\xBF\xBD赵\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos);
  DataManager loaded;
  KeyFromText(loaded, "listTeam", text);
  EXPECT_EQ((*loaded.listTeam)[0]->name, "\xEF\xBF\xBD赵\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ((*loaded.listTeam)[1]->name, "关羽");
}
