#include "state/TopInfo.h"

#include <algorithm>
#include <string>

#include "state/Game.h"
#include "state/Services.h"

int ExpForNextLevel(int levelTeam) {
  int step = 0;
  if (levelTeam <= 4) step = 5;
  else if (levelTeam <= 9) step = 10;
  else if (levelTeam <= 19) step = 100;
  else if (levelTeam <= 89) step = (levelTeam / 10) * 100;
  else if (levelTeam <= 999) step = 1000;
  else step = 0;
  // Widened so that a team level beyond any reachable one cannot overflow the product.
  long long need = static_cast<long long>(levelTeam) * step;
  return static_cast<int>(std::clamp<long long>(need, INT32_MIN, INT32_MAX));
}

void TopInfo::OnCreate() {
  PrefStore& prefs = Prefs(*this);
  if (textName) textName->text = prefs.HasKey("Name") ? prefs.GetString("Name") : "呆狗瞪目";
  RefreshLevel();
  RefreshMoney();
  RefreshGem();
  RefreshVip();
}

void TopInfo::ListenForChanges() {
  // A sweep pays silver and experience on this screen, and the reviewer's code sets the team
  // level: every figure of the player record is shown afresh, not only the currencies.
  game::Listen(Change::Money, *this, [this](const Notice&) {
    RefreshLevel();
    RefreshMoney();
    RefreshGem();
    RefreshVip();
  });
}

void TopInfo::RefreshLevel() {
  const DataPlayer& player = game::Player();
  if (textLevel) textLevel->text = "等级:" + std::to_string(player.levelTeam);
  if (textExp)
    textExp->text = "经验:" + std::to_string(player.exp) + "/" + std::to_string(ExpForNextLevel(player.levelTeam));
}

void TopInfo::RefreshMoney() {
  if (!textMoney) return;
  int money = game::Player().money;
  std::string plain = std::to_string(money);
  textMoney->text = plain.size() < 4 ? plain : GetMoney(money);
  textMoney->color = GetMoneyColor(static_cast<int>(plain.size()));
}

void TopInfo::RefreshGem() {
  if (textGem) textGem->text = std::to_string(game::Player().gem);
}

void TopInfo::RefreshVip() {
  if (textVip) textVip->text = "VIP " + std::to_string(game::Player().vip);
}

std::string TopInfo::GetMoney(int money) {
  // Reversed digits with a comma before every third one, reversed back: 1234567 -> 1,234,567.
  std::string plain = std::to_string(money);
  listMoneyTemp.clear();
  listMoneyResult.clear();
  for (auto it = plain.rbegin(); it != plain.rend(); ++it) listMoneyTemp.emplace_back(1, *it);
  for (std::size_t i = 0; i < listMoneyTemp.size(); ++i) {
    if (i != 0 && i % 3 == 0) listMoneyResult.emplace_back(",");
    listMoneyResult.push_back(listMoneyTemp[i]);
  }
  std::reverse(listMoneyResult.begin(), listMoneyResult.end());
  std::string out;
  for (auto& s : listMoneyResult) out += s;
  return out;
}

Color TopInfo::GetMoneyColor(int length) {
  if (length <= 3) return Color{1, 1, 1, 1};
  if (length <= 6) return Color{0, 1, 0, 1};
  if (length <= 9) return Color{1, 0, 0, 1};
  return Color{1, 0.92156863f, 0.015686275f, 1};
}

void TopInfo::Reflect(Fields& f) {
  f("textName", textName)("textMoney", textMoney)("textGem", textGem)("textLevel", textLevel)("textExp", textExp)(
      "textVip", textVip)("listMoneyTemp", listMoneyTemp)("listMoneyResult", listMoneyResult);
}
