/*
 * Shows the formation on the slot buttons and edits it on a press. The formation itself lives in
 * the shared game state; this page holds only buttons and rewrites their labels in RefreshUI,
 * after its own edits and on every unit notice.
 */
#include "battle/布阵.h"

#include "platform/ui/Layout.h"
#include "state/Game.h"

void 布阵::OnCreate() {
  for (int s = 0; s < static_cast<int>(list布阵.size()); ++s) list布阵[s]->AddListener([this, s] { OnButton布阵(s); });
  for (int i = 0; i < static_cast<int>(list伏兵.size()); ++i) list伏兵[i]->AddListener([this, i] { OnButton伏兵(i); });
  for (int i = 0; i < static_cast<int>(list突袭.size()); ++i) list突袭[i]->AddListener([this, i] { OnButton突袭(i); });
  RefreshUI();
}

// A general placed by the general page, or taken out here.
void 布阵::ListenForChanges() {
  game::Listen(Change::Unit, *this, [this](const Notice&) { RefreshUI(); });
}

void 布阵::RefreshUI() {
  const auto& formation = *game::Formation();
  for (int s = 0; s < static_cast<int>(formation.size()) && s < static_cast<int>(list布阵.size()); ++s) {
    Node* label = list布阵[s]->node().Find("Text");
    if (!label) continue;
    ui::SetActive(label, true);
    ui::SetText(label->Get<Text>(), formation[s].value_or(""));
  }
}

void 布阵::OnButton布阵(int s) {
  auto& formation = *game::Formation();
  if (s < 0 || s >= static_cast<int>(formation.size())) return;
  if (formation[s]) {
    DataCha* removed = nullptr;
    for (auto& g : *game::Generals()) {
      if (g && g->name == formation[s]) {
        g->is布阵 = false;
        g->x = 0;
        g->z = 0;
        removed = g.get();
        break;
      }
    }
    formation[s].reset();
    RefreshUI();
    // Sent after the slot is cleared, so listeners read the new formation. A slot naming no known
    // general is emptied without a notice, which is why RefreshUI is also called directly.
    if (removed) game::Send(Notice::Unit(*removed));
  } else if (onOpenAdd) {
    onOpenAdd(s);
  }
  game::Click();
}

void 布阵::OnButton伏兵(int) {
  game::Tip("100级解锁");
  game::Click();
}

void 布阵::OnButton突袭(int) {
  game::Tip("100级解锁");
  game::Click();
}
