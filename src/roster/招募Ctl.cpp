/*
 * Pressing a candidate's button fills the information panel and stores the choice as a type, an
 * index and two prices. The pay buttons act on that stored choice: they refuse a candidate already
 * in the roster, then spend, then append a new record to the roster and mark the button. The first
 * recruitment of each kind also stores a preference key, and the presence of that key goes into
 * every later price.
 */
#include "roster/招募Ctl.h"

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "roster/RecruitRules.h"
#include "state/Content.h"
#include "state/FeedbackCtl.h"
#include "state/Game.h"
#include "state/Services.h"

// Marks for units recruited earlier are set once, here; later ones come from the two Add methods.
// If a roster is missing, its buttons stay unmarked but still get their listeners. Each listener
// keeps its own copy of the index, so the order of the lists must not change afterwards.
void 招募Ctl::OnCreate() {
  auto generals = game::Generals();
  auto legions = game::Legions();
  for (int i = 0; i < static_cast<int>(list武将.size()); ++i) {
    Button* b = list武将[i];
    if (generals && RosterHas(*generals, b->node().name)) MarkRecruited(b);
    b->AddListener([this, i] { OnButton武将(i); });
  }
  for (int i = 0; i < static_cast<int>(list军团.size()); ++i) {
    Button* b = list军团[i];
    if (legions && RosterHas(*legions, b->node().name)) MarkRecruited(b);
    b->AddListener([this, i] { OnButton军团(i); });
  }
  if (btMoney) btMoney->AddListener([this] { OnButtonMoney(); });
  if (btGem) btGem->AddListener([this] { OnButtonGem(); });
  if (btClose) btClose->AddListener([this] { OnButtonClose(); });
}

// Generals and legions share this panel. Every text set here is rewritten on each call, so nothing
// of the previous candidate remains; the callers set the two prices.
void 招募Ctl::ShowInfo(const std::string& name, int hp, int at, int df, int speed, int range, int move,
                      const std::string& special, const std::string& role) {
  ui::SetActive(panelInfo, true);
  ui::SetText(textName, name);
  ui::SetText(textHp成长, "生命成长: " + std::to_string(hp));
  ui::SetText(textAt成长, "攻击成长: " + std::to_string(at));
  ui::SetText(textDf成长, "防御成长: " + std::to_string(df));
  ui::SetText(textAttackSpeed, "攻击速度: " + std::to_string(speed));
  ui::SetText(textAttackDistance, "攻击距离: " + std::to_string(range));
  ui::SetText(textMoveSpeed, "移动速度: " + std::to_string(move));
  ui::SetText(text特殊属性, "特殊成长: " + special);
  ui::SetText(text定位, "定位: " + role);
}

void 招募Ctl::OnButton武将(int tempIndex) {
  if (tempIndex < 0 || tempIndex >= static_cast<int>(list武将.size())) return;
  currentType = "武将";
  currentIndex = tempIndex;
  const std::string name = list武将[tempIndex]->node().name;
  const Content* content = world().Service<Content>();
  if (!content) return;
  // The figures and the role are common to all generals. Only the special text belongs to the
  // kind, and a name without an entry still opens the panel with that text empty.
  const GeneralKind* kind = content->General(name);
  const GeneralCommon& g = content->general;
  ShowInfo(name, g.hpGrowth, g.attackGrowth, g.defenceGrowth, g.attackSpeed, g.attackDistance, g.moveSpeed,
           kind ? kind->special : std::string(), g.role);
  // The stored key decides the price, not the length of the roster. The result is kept in money
  // and gem, so the pay buttons charge what was worked out here.
  const RecruitPrice price = GeneralPrice(*content, Prefs(*this).HasKey(kFirstGeneralKey));
  money = price.money;
  gem = price.gem;
  ui::SetText(textMoney, RecruitMoneyText(price));
  ui::SetText(textGem, RecruitGemText(price));
  game::Click();
}

void 招募Ctl::OnButton军团(int tempIndex) {
  if (tempIndex < 0 || tempIndex >= static_cast<int>(list军团.size())) return;
  currentType = "军团";
  currentIndex = tempIndex;
  const std::string name = list军团[tempIndex]->node().name;
  const Content* content = world().Service<Content>();
  // A legion has figures of its own, so without its record there is nothing to show.
  const LegionKind* info = content ? content->Legion(name) : nullptr;
  if (!info) return;
  ShowInfo(name, info->hp, info->attack, info->defence, info->attackSpeed, static_cast<int>(info->attackDistance),
           info->moveSpeed, "无", info->role);
  const RecruitPrice price = LegionPrice(*content, *info, Prefs(*this).HasKey(kFirstLegionKey));
  money = price.money;
  gem = price.gem;
  ui::SetText(textMoney, RecruitMoneyText(price));
  ui::SetText(textGem, RecruitGemText(price));
  game::Click();
}

// The index starts at 0, a valid position, so the empty type is what tells that nothing is chosen.
// An empty type selects the legion list in the line below, but the test returns before that list
// is indexed.
Button* 招募Ctl::ChosenButton() const {
  const auto& list = currentType == "武将" ? list武将 : list军团;
  if (currentType.empty() || currentIndex < 0 || currentIndex >= static_cast<int>(list.size())) return nullptr;
  return list[currentIndex];
}

// Also true when nothing is chosen or the roster is missing, so this one test refuses every press
// that could not add a unit to a roster. On the way through payment it is also what lets the Add
// methods use the roster pointer without testing it.
bool 招募Ctl::ChosenAlreadyRecruited() const {
  Button* b = ChosenButton();
  auto roster = currentType == "武将" ? game::Generals() : game::Legions();
  return !b || !roster || RosterHas(*roster, b->node().name);
}

// A refusal plays only the error sound: the click would replace it on the one effects
// channel, and the player would never hear why nothing happened.
void 招募Ctl::OnButtonMoney() {
  // Asked before the spend, so a press for a unit already in the roster costs nothing.
  if (ChosenAlreadyRecruited()) return;
  if (!game::SpendMoney(money)) return;
  Recruit();
  game::Click();
}

void 招募Ctl::OnButtonGem() {
  if (ChosenAlreadyRecruited()) return;
  if (!game::SpendGem(gem)) return;
  Recruit();
  game::Click();
}

// An empty type never gets here from the pay buttons, so anything other than a general is a
// legion.
void 招募Ctl::Recruit() {
  if (currentType == "武将")
    Add武将();
  else
    Add军团();
}

void 招募Ctl::Add武将() {
  Button* b = ChosenButton();
  if (!b) return;
  game::Generals()->push_back(NewGeneral(b->node().name));
  MarkRecruited(b);
  FeedbackCtl::Show("招募成功：" + b->node().name);
  StoreFirstRecruitKey(kFirstGeneralKey);
  ui::SetActive(panelInfo, false);
}

void 招募Ctl::Add军团() {
  Button* b = ChosenButton();
  const ListRef<DataCha> templates = game::LegionTemplates();
  if (!b || !templates || currentIndex >= static_cast<int>(templates->size()) || !(*templates)[currentIndex]) return;
  // With index 2 the legion is built from the third template, while the panel, the price and the
  // message go by the button's name. Moving a button without its template would deliver a
  // different legion from the one shown.
  game::Legions()->push_back(NewLegion(*(*templates)[currentIndex]));
  MarkRecruited(b);
  FeedbackCtl::Show("招募成功：" + b->node().name);
  StoreFirstRecruitKey(kFirstLegionKey);
  ui::SetActive(panelInfo, false);
}

void 招募Ctl::OnButtonClose() {
  ui::SetActive(panelInfo, false);
  game::Click();
}

// Used both at creation and after a recruitment. A button without the mark child is still
// disabled.
void 招募Ctl::MarkRecruited(Button* b) {
  b->interactable = false;
  if (Node* mark = b->node().Find("Image已选择")) ui::SetActive(mark, true);
}

// Only the presence of the key is read, so its value is simply the key again. Later recruitments
// find it and write nothing.
void 招募Ctl::StoreFirstRecruitKey(const char* key) {
  PrefStore& prefs = Prefs(*this);
  if (prefs.HasKey(key)) return;
  prefs.SetString(key, key);
  prefs.Flush();
}

void 招募Ctl::Reflect(Fields& f) {
  f("panelInfo", panelInfo)("textHp成长", textHp成长)("textAt成长", textAt成长)("textDf成长", textDf成长)(
      "textAttackSpeed", textAttackSpeed)("textAttackDistance", textAttackDistance)("textMoveSpeed", textMoveSpeed)(
      "text特殊属性", text特殊属性)("text定位", text定位)("textMoney", textMoney)("btMoney", btMoney)(
      "textGem", textGem)("btGem", btGem)("list武将", list武将)("list军团", list军团)("currentType", currentType)(
      "currentIndex", currentIndex)("money", money)("gem", gem)("textName", textName)("btClose", btClose);
}
