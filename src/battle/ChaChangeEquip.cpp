/*
 * Shows the hand models that match a general's equipment by switching child nodes on and off.
 * SetData stores the team index and list, then both hands are updated: each update asks the
 * content which hand entry applies and passes it to Hold. UpdateEquip外观 repeats this for the
 * stored general, so SetData has to come first.
 */
#include "battle/ChaChangeEquip.h"

#include <utility>

#include "battle/BattleContext.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "state/Content.h"

namespace {
// An index into listEquip counted from 0, so the second entry.
constexpr int kWeaponSlot = 1;

void Show(Node* n, bool on) {
  // Nodes already in the wanted state are left alone, and null is accepted because a model may
  // have no node.
  if (n && n->activeSelf() != on) n->SetActive(on);
}
}  // namespace

void ChaChangeEquip::FindHands() {
  const std::pair<Node* ChaChangeEquip::*, const char*> fields[] = {
      {&ChaChangeEquip::go树枝, "树枝"},     {&ChaChangeEquip::go主手剑, "剑"}, {&ChaChangeEquip::go主手刀, "刀"},
      {&ChaChangeEquip::go主手斧, "斧"},     {&ChaChangeEquip::go主手枪, "枪"}, {&ChaChangeEquip::go箭, "箭"},
      {&ChaChangeEquip::go木盾, "木盾"},     {&ChaChangeEquip::go终极盾, "终极盾"},
      {&ChaChangeEquip::go弓箭, "弓箭"}};
  for (const auto& [field, name] : fields) {
    Node* found = node().Find(std::string(kMainHand) + "/" + name);
    // The main hand is searched first, so a name present under both hands resolves to the main
    // one.
    this->*field = found ? found : node().Find(std::string(kOffHand) + "/" + name);
  }
}

void ChaChangeEquip::SetData(int tempIndex) {
  indexTeam = tempIndex;
  const BattleContext* battle = BattleOf(world());
  listTeam = battle ? battle->records.listTeam : nullptr;
  Update主手();
  Update副手();
}

void ChaChangeEquip::UpdateEquip外观() {
  Update主手();
  Update副手();
}

const DataGoods* ChaChangeEquip::Slot(int slot) const {
  // An index outside the team, a missing general and a short equipment list all read as an empty
  // slot. A negative slot is not checked for, so callers must not pass one.
  if (!listTeam || indexTeam < 0 || indexTeam >= static_cast<int>(listTeam->size())) return nullptr;
  const DataCha* g = (*listTeam)[indexTeam].get();
  if (!g || !g->listEquip || slot >= static_cast<int>(g->listEquip->size())) return nullptr;
  return (*g->listEquip)[slot].get();
}

const Content* ChaChangeEquip::ContentOf() const {
  const BattleContext* battle = BattleOf(world());
  // The battle's own content comes before the world's service, so a battle with its own records
  // shows the models of those records.
  if (battle && battle->records.content) return battle->records.content;
  return world().Service<Content>();
}

void ChaChangeEquip::Update主手() {
  const Content* content = ContentOf();
  if (!content) return;
  const HandKind* held = nullptr;
  // An empty slot shows the unarmed entry.
  if (const DataGoods* w = Slot(kWeaponSlot); !w)
    held = content->Unarmed(true);
  else if (const EquipmentKind* kind = content->Equipment(w->type种类.value_or("")); kind && kind->weapon())
    held = content->Hand(kind->mainHand);
  if (held) Hold(*held);  // a weapon of a kind the content lacks changes nothing
}

void ChaChangeEquip::Update副手() {
  const Content* content = ContentOf();
  if (!content) return;
  // Later choices override earlier ones: unarmed first, then the weapon's off-hand entry, then any
  // worn slot whose kind names one. A general with a bow and a shield therefore shows the shield
  // if that slot's kind has an off-hand entry, and among several such slots the highest index
  // wins.
  const HandKind* held = content->Unarmed(false);
  if (const DataGoods* w = Slot(kWeaponSlot))
    if (const EquipmentKind* kind = content->Equipment(w->type种类.value_or("")); kind && kind->weapon() && !kind->offHand.empty())
      held = content->Hand(kind->offHand);
  // Whatever is worn in another slot counts as that slot's kind, and its hand wins.
  for (int slot = 0; slot < kContentAttributes; ++slot) {
    const EquipmentKind* kind = content->SlotKind(slot);
    if (kind && !kind->offHand.empty() && Slot(slot)) held = content->Hand(kind->offHand);
  }
  if (held) Hold(*held);
}

void ChaChangeEquip::Hold(const HandKind& held) {
  Node* holder = node().Find(held.main ? kMainHand : kOffHand);
  if (!holder) return;
  // Matching by name also covers models that have no go* field. If no child has the name, the hand
  // ends up showing nothing.
  for (const auto& n : holder->children()) Show(n.get(), n->name == held.name);
}

// Sets the models directly through the go* fields without consulting the equipment, so the next
// Update主手 can replace the choice.
void ChaChangeEquip::Refresh主手(bool 树枝, bool 剑, bool 刀, bool 斧, bool 枪, bool 箭) {
  Show(go树枝, 树枝);
  Show(go主手剑, 剑);
  Show(go主手刀, 刀);
  Show(go主手斧, 斧);
  Show(go主手枪, 枪);
  Show(go箭, 箭);
}

void ChaChangeEquip::Refresh副手(bool 木盾, bool 终极盾, bool 弓箭) {
  Show(go木盾, 木盾);
  Show(go终极盾, 终极盾);
  Show(go弓箭, 弓箭);
}

void ChaChangeEquip::Reflect(Fields& f) {
  f("go树枝", go树枝)("go主手剑", go主手剑)("go主手刀", go主手刀)("go主手斧", go主手斧)("go主手枪", go主手枪)(
      "go箭", go箭)("go木盾", go木盾)("go终极盾", go终极盾)("go弓箭", go弓箭)("indexTeam", indexTeam);
}
