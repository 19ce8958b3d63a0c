/*
 * Shows the leaderboard answer held by the connection in a fixed pool of row nodes. OnCreate wires
 * the buttons and spawns the rows hidden; a sort button stores its index and calls RefreshUI,
 * which resets colours, rebuilds the result for that index and fills the rows. The result comes
 * from the server's ranked lists or from sorting the whole board here, and the player's own rank
 * is found to match. The name-taken flag must be set before RefreshUI, which reads it to decide
 * whether to show an own rank.
 */
#include "leaderboard/排行榜Ctl.h"

#include "leaderboard/ConnectManager.h"
#include "leaderboard/排行榜Rules.h"
#include "platform/core/World.h"
#include "state/Game.h"
#include "state/Services.h"

namespace {

constexpr Color kActiveSort{0, 1, 0, 1};
constexpr Color kOtherSort{1, 1, 1, 1};

// A child or Text component the row lacks is skipped, so a template may leave a column out.
void SetText(Node& row, const char* child, const std::string& text) {
  if (Node* n = row.Find(child))
    if (Text* t = n->Get<Text>()) t->text = text;
}

void Paint(Node* row, Color c) {
  if (row)
    if (Image* img = row->Get<Image>()) img->color = c;
}

void Tint(Button* b, Color c) {
  if (b)
    if (Image* img = b->node().Get<Image>()) img->color = c;
}

}  // namespace

void 排行榜Ctl::OnCreate() {
  if (btLevel) btLevel->AddListener([this] { OnButtonLevel(); });
  if (btMoTa) btMoTa->AddListener([this] { OnButtonMoTa(); });
  if (btVip) btVip->AddListener([this] { OnButtonVip(); });
  if (btRetry) btRetry->AddListener([this] { OnButtonRetry(); });
  listGo.clear();
  if (tf排行榜) {
    for (int i = 0; i < kRows; ++i) {
      Node& row = world().Spawn(item排行榜, tf排行榜);
      row.SetActive(false);
      listGo.push_back(&row);
    }
  }
  index我的名次 = -1;
  // Read before a highlight can be painted, because RefreshUI resets the rows to this colour and
  // derives the highlight from it.
  if (!listGo.empty())
    if (Image* img = listGo[0]->Get<Image>()) colorNormal = img->color;
}

void 排行榜Ctl::SelectSort(int index) {
  currentIndex = index;
  RefreshUI();
  game::Click();
}

void 排行榜Ctl::OnButtonLevel() { SelectSort(0); }
void 排行榜Ctl::OnButtonMoTa() { SelectSort(1); }
void 排行榜Ctl::OnButtonVip() { SelectSort(2); }

void 排行榜Ctl::对数据进行排行() {
  list排行榜Result.clear();
  // Checked before the index picks one of the server's lists; a bad index leaves an empty result
  // and the button tints as they were.
  if (currentIndex < 0 || currentIndex > 2) return;
  static const std::vector<Data排行榜> none;
  const ConnectManager* cm = connection;
  if (cm && cm->compact)
    list排行榜Result = cm->list排行榜Top[static_cast<std::size_t>(currentIndex)];  // ranked by the server
  else
    list排行榜Result = Rank排行榜(cm ? cm->list排行榜 : none, currentIndex);
  Button* buttons[] = {btLevel, btMoTa, btVip};
  for (int i = 0; i < 3; ++i) Tint(buttons[i], i == currentIndex ? kActiveSort : kOtherSort);
}

void 排行榜Ctl::ShowRow(int i, const Data排行榜& row) {
  Node& go = *listGo[static_cast<std::size_t>(i)];
  go.SetActive(true);
  SetText(go, "Text名次", std::to_string(i + 1));
  SetText(go, "TextName", row.name.value_or(""));
  SetText(go, "TextLevel", std::to_string(row.level));
  SetText(go, "TextMoTa", std::to_string(row.moTa层数));
  SetText(go, "TextVip", std::to_string(row.vip));
  // Ranks 1 to 3 get a medal if the list has one: with two sprites, i = 2 fails the second test
  // and its icon stays as it was.
  if (i < 3 && i < static_cast<int>(listSprite.size())) {
    if (Node* icon = go.Find("Icon")) {
      icon->SetActive(true);
      if (Image* img = icon->Get<Image>()) img->sprite = listSprite[static_cast<std::size_t>(i)];
    }
  }
}

void 排行榜Ctl::RefreshUI() {
  // Every row goes back to the normal colour, not only the last highlighted one: with the
  // player's name on several rows the earlier ones would otherwise stay highlighted.
  for (Node* go : listGo) Paint(go, colorNormal);
  对数据进行排行();
  const std::string myName = Prefs(*this).GetString("Name", "");
  const Color highlight = game::VipColour(colorNormal);
  const int shown = static_cast<int>(listGo.size());
  const ConnectManager* cm = connection;
  if (cm && cm->compact) {
    for (int i = 0; i < static_cast<int>(list排行榜Result.size()) && i < shown; ++i)
      ShowRow(i, list排行榜Result[static_cast<std::size_t>(i)]);
    const int mine = currentIndex >= 0 && currentIndex < 3 ? cm->my名次[static_cast<std::size_t>(currentIndex)] : -1;
    if (!name被占用_ && mine > 0) {
      index我的名次 = mine;
      if (text我的名次) text我的名次->text = "我的名次: " + std::to_string(mine);
      // A rank can lie beyond the rows: 250 with 100 rows still sets the text but paints nothing,
      // while 3 paints listGo[2].
      if (mine <= shown && mine <= static_cast<int>(list排行榜Result.size()))
        Paint(listGo[static_cast<std::size_t>(mine - 1)], highlight);
    }
    return;
  }
  // Walks the whole result, past the visible rows, so a player ranked 150 still gets the rank
  // text. If several rows carry the name, the last one sets the rank.
  for (int i = 0; i < static_cast<int>(list排行榜Result.size()); ++i) {
    const Data排行榜& row = list排行榜Result[static_cast<std::size_t>(i)];
    if (i < shown) ShowRow(i, row);
    // The test for a name comes first, so a nameless row cannot match an empty stored name.
    if (!name被占用_ && row.name && *row.name == myName) {
      index我的名次 = i + 1;
      if (text我的名次) text我的名次->text = "我的名次: " + std::to_string(index我的名次);
      if (i < shown) Paint(listGo[static_cast<std::size_t>(i)], highlight);
    }
  }
}

void 排行榜Ctl::Set名字被占用(bool taken) {
  name被占用_ = taken;
  if (text名字已被使用) text名字已被使用->node().SetActive(taken);
  if (taken) game::Tip("名字已被使用");
}

void 排行榜Ctl::ShowLoading() {
  if (textLoad) textLoad->text = "加载中...";
  if (btRetry) btRetry->node().SetActive(false);
}

void 排行榜Ctl::ShowOffline(bool canRetry) {
  if (panelLoad && !panelLoad->activeSelf()) {
    game::Tip("排行榜无法连接");
    return;
  }
  if (textLoad) textLoad->text = canRetry ? "排行榜无法连接,恢复后自动刷新" : "排行榜无法连接:未设置服务器";
  if (btRetry) btRetry->node().SetActive(canRetry);
}

void 排行榜Ctl::OnButtonRetry() {
  game::Click();
  if (connection) connection->Retry();
}

void 排行榜Ctl::Reflect(Fields& f) {
  f("tf排行榜", tf排行榜)("panelLoad", panelLoad)("text我的名次", text我的名次)("btLevel", btLevel)("btMoTa", btMoTa)(
      "btVip", btVip)("listGo", listGo)("currentIndex", currentIndex)("index我的名次", index我的名次)(
      "text名字已被使用", text名字已被使用)("textLoad", textLoad)("btRetry", btRetry);
}
