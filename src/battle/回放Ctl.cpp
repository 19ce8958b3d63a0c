/*
 * Lists the battles held by ReplayStore and starts the chosen one. Open takes a fresh copy of the
 * store's list into entries_ and fills the rows prepared by the page builder; a row's button later
 * uses its index into that same copy, so rows and entries_ must change together. Without a store
 * the list is simply empty.
 */
#include "battle/回放Ctl.h"

#include <ctime>

#include "battle/BattleReplayCtl.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "state/Game.h"

namespace {

// Local time as month, day, hour and minute; a time that cannot be converted gives an empty
// string.
std::string When(std::int64_t at) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm local{};
  if (!localtime_r(&t, &local)) return "";
  char buf[64];
  std::strftime(buf, sizeof buf, "%m月%d日 %H:%M", &local);
  return buf;
}

std::string RowText(const BattleReplay& r) {
  std::string text = When(r.at) + "   " + ReplaySummary(r) + "   ";
  const std::vector<std::string> generals = r.Generals();
  for (std::size_t i = 0; i < generals.size(); ++i) text += (i ? "、" : "") + generals[i];
  if (r.records.camera跟随哪个武将) text += " (操控 " + *r.records.camera跟随哪个武将 + ")";
  text += "   银两 +" + std::to_string(r.outcome.silver);
  return text;
}

}  // namespace

void 回放Ctl::OnCreate() {
  if (bt回放) bt回放->AddListener([this] {
    game::Click();
    Open();
  });
  if (btClose) btClose->AddListener([this] {
    game::Click();
    Close();
  });
  for (int i = 0; i < static_cast<int>(listBt回放.size()); ++i)
    listBt回放[i]->AddListener([this, i] { OnButton回放(i); });
  ui::SetActive(panel回放, false);
}

// Opens the list unasked when the store's listAgain flag is set. The flag is cleared first, so one
// request opens it once.
void 回放Ctl::OnFirstFrame() {
  ReplayStore* store = world().Service<ReplayStore>();
  if (!store || !store->listAgain) return;
  store->listAgain = false;
  Open();
}

void 回放Ctl::OnHide() { Close(); }

void 回放Ctl::Open() {
  ReplayStore* store = world().Service<ReplayStore>();
  entries_ = store ? store->List() : std::vector<ReplayStore::Entry>{};
  // Runs over the rows, not the entries: with 4 entries, rows 0 to 3 are filled and the rest
  // hidden.
  for (std::size_t i = 0; i < listBt回放.size(); ++i) {
    const bool shown = i < entries_.size();
    // The whole row: its text, its button and its backing.
    ui::SetActive(listText[i]->node().parent(), shown);
    if (!shown) continue;
    const ReplayStore::Entry& e = entries_[i];
    listText[i]->text = e.replay ? RowText(*e.replay) : kDamaged;
    listText[i]->color = e.replay ? ui::palette::TextLight : Color{1.0f, 0.45f, 0.40f, 1.0f};
  }
  std::string note;
  if (store && !store->MovedAside().empty()) note = "回放文件已损坏,已另存一份并重新开始记录";
  // Both notes can apply at once, a file set aside and nothing recorded since; they then stand on
  // two lines.
  if (entries_.empty()) note += (note.empty() ? "" : "\n") + std::string(kNone);
  ui::SetText(text说明, note);
  ui::SetActive(text说明 ? &text说明->node() : nullptr, !note.empty());
  ui::SetActive(panel回放, true);
}

void 回放Ctl::Close() { ui::SetActive(panel回放, false); }

void 回放Ctl::OnButton回放(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const ReplayStore::Entry& e = entries_[static_cast<std::size_t>(row)];
  if (!e.replay) return game::Refuse(kDamaged);
  game::Click();
  PlayReplay(world(), *e.replay);
}

void 回放Ctl::Reflect(Fields& f) {
  f("bt回放", bt回放)("panel回放", panel回放)("text说明", text说明)("listText", listText)("listBt回放", listBt回放)(
      "btClose", btClose);
}
