/*
 * Turns input on the tower page into the floor and the general that the next battle starts with. A
 * typed floor passes through TypedFloor into the player record, while the steering choice lives in
 * currentIndex武将 until the battle is entered. Entering first checks that some general is deployed,
 * then hands over the floor and the name to follow, and loads the battle scene last. The
 * auto-advance choice goes straight to the preference store, from which AutoAdvance reads it back.
 */
#include "battle/魔塔Ctl.h"

#include <algorithm>
#include <cctype>

#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "state/Game.h"
#include "platform/store/PrefStore.h"

bool AutoAdvance(const World& world) {
  PrefStore* prefs = world.Service<PrefStore>();
  return prefs && prefs->GetInt(kAutoAdvancePref, 0) != 0;
}

// Trims spaces and tabs, takes one optional sign, then accepts digits alone. With highest 20, "
// +007 " gives 7, "35" gives 20 and "-5" gives 1, while "3a" gives nullopt.
std::optional<int> TypedFloor(const std::string& text, int highest) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  std::string s = text.substr(begin, end - begin + 1);
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    s.erase(0, 1);
  }
  // A lone sign leaves an empty string here and is rejected. The unsigned char parameter matters
  // because isdigit is undefined for negative values, which bytes of non-ASCII text can be.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  // Leading zeros go first so that they don't count towards the length test below. The size - 1
  // bound keeps one digit of an all-zero text: "000" becomes "0", which then clamps to 1.
  s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
  // Longer than any 32-bit number: as far out of range as it gets on its side.
  long long n = s.size() > 11 ? 100000000000LL : std::stoll(s);
  if (negative) n = -n;
  // Clamped while still 64 bits wide, so the cast can't overflow. The upper bound is raised to at
  // least 1 because std::clamp requires its bounds in order.
  return static_cast<int>(std::clamp<long long>(n, 1, std::max(1, highest)));
}

void 魔塔Ctl::OnCreate() {
  if (bt当前层) bt当前层->AddListener([this] { OnButton进入魔塔("当前层"); });
  if (bt最高层) bt最高层->AddListener([this] { OnButton进入魔塔("最高层"); });
  if (input当前层) input当前层->AddEndEditListener([this](const std::string& v) { OnEndEdit(v); });
  for (int i = 0; i < static_cast<int>(listBt武将.size()); ++i)
    listBt武将[i]->AddListener([this, i] { OnButtonChose武将(i); });
  if (btAuto) btAuto->AddListener([this] { OnButton自动战斗(); });
  if (toggle自动下一层)
    toggle自动下一层->AddListener([this](bool on) {
      game::Click();
      if (PrefStore* prefs = world().Service<PrefStore>()) {
        prefs->SetInt(kAutoAdvancePref, on ? 1 : 0);
        prefs->Flush();
      }
    });
}

// Each showing starts from auto battle, so a choice from an earlier visit isn't carried along.
void 魔塔Ctl::OnShow() { currentIndex武将 = -1; }

void 魔塔Ctl::OnFirstFrame() {
  // Set without notifying, since the listener would play a click and write the preference back.
  if (toggle自动下一层) toggle自动下一层->SetIsOnWithoutNotify(AutoAdvance(world()));
  Refresh层数();
  Refresh控制();
}

void 魔塔Ctl::Refresh层数() {
  const DataPlayer& p = game::Player();
  if (input当前层) input当前层->SetText(std::to_string(p.moTa当前层));
  ui::SetText(text最高层, std::to_string(p.moTa最高层));
}

// Hides the whole row first, then shows the buttons of deployed generals. Button and roster
// positions stay paired, so undeployed generals leave gaps instead of shifting later ones.
void 魔塔Ctl::Refresh控制() {
  for (Button* b : listBt武将) ui::SetActive(&b->node(), false);
  const auto& team = *game::Generals();
  for (int i = 0; i < static_cast<int>(team.size()) && i < static_cast<int>(listBt武将.size()); ++i) {
    if (!team[i] || !team[i]->is布阵) continue;
    Button& b = *listBt武将[i];
    ui::SetActive(&b.node(), true);
    if (Node* label = b.node().Find("Text")) ui::SetText(label->Get<Text>(), team[i]->name.value_or(""));
  }
}

void 魔塔Ctl::OnEndEdit(const std::string& value) {
  DataPlayer& p = game::Player();
  if (std::optional<int> floor = TypedFloor(value, p.moTa最高层)) p.moTa当前层 = *floor;
  // Rewritten even when the text was rejected, so the field falls back to the stored floor.
  if (input当前层) input当前层->SetText(std::to_string(p.moTa当前层));
}

void 魔塔Ctl::OnButtonChose武将(int value) {
  currentIndex武将 = value;
  for (Button* b : listBt武将) ui::SetLabelColor(b, Colors::White);
  ui::SetLabelColor(btAuto, Colors::White);
  if (value >= 0 && value < static_cast<int>(listBt武将.size())) ui::SetLabelColor(listBt武将[value], ui::palette::Green);
  game::Click();
}

void 魔塔Ctl::OnButton自动战斗() {
  currentIndex武将 = -1;
  for (Button* b : listBt武将) ui::SetLabelColor(b, Colors::White);
  ui::SetLabelColor(btAuto, ui::palette::Green);
  game::Click();
}

bool 魔塔Ctl::判断是否至少有一名武将布阵() const {
  for (const auto& g : *game::Generals())
    if (g && g->is布阵) return true;
  return false;
}

void 魔塔Ctl::OnButton进入魔塔(const std::string& type) {
  if (!判断是否至少有一名武将布阵()) {
    game::Refuse("请先布阵,至少有一名武将上阵");
    return;
  }
  const DataPlayer& p = game::Player();
  game::HandTowerFloor(type == "当前层" ? p.moTa当前层 : p.moTa最高层);
  OptStr follow;
  const auto& team = *game::Generals();
  // The roster is checked again here because the index was stored unchecked; auto battle (-1) or
  // an empty position leaves follow unset.
  if (currentIndex武将 >= 0 && currentIndex武将 < static_cast<int>(team.size()) && team[currentIndex武将])
    follow = team[currentIndex武将]->name;
  game::FollowInBattle(follow);
  game::FightMusic();
  world().LoadScene("BattleField");
}

void 魔塔Ctl::Reflect(Fields& f) {
  f("input当前层", input当前层)("text最高层", text最高层)("bt当前层", bt当前层)("bt最高层", bt最高层)(
      "listBt武将", listBt武将)("btAuto", btAuto)("currentIndex武将", currentIndex武将)("toggle自动下一层", toggle自动下一层);
}
