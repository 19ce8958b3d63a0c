#include "rewards/VipItem.h"

#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"
#include "rewards/VipGrant.h"

namespace {
constexpr Color kReached{0, 1, 0, 1};

// The three looks of a row: a level still ahead is dark and quiet, a reward waiting is bright
// with a live button, a claimed one keeps the highlight colour with a spent button.
struct RowLook {
  Color background;
  Color button;
  const char* label;
  bool dot;
};
constexpr Color kAheadBg{0.13f, 0.11f, 0.10f, 1.0f};
constexpr Color kWaitingBg{0.36f, 0.27f, 0.12f, 1.0f};
constexpr Color kLiveButton{0.55f, 0.33f, 0.12f, 1.0f};
constexpr Color kSpentButton{0.30f, 0.30f, 0.30f, 1.0f};

RowLook LookOf(VipRowState state, Color claimedBg) {
  switch (state) {
    case VipRowState::未达到: return {kAheadBg, kSpentButton, "未达到", false};
    case VipRowState::可领取: return {kWaitingBg, kLiveButton, "领取", true};
    case VipRowState::已领取: break;
  }
  return {claimedBg, kSpentButton, "已领取", false};
}
}  // namespace

void VipItem::OnCreate() {
  if (bt领取) bt领取->AddListener([this] { OnButton领取(); });
}

void VipItem::SetData(int tempIndex) {
  index = tempIndex;
  listVip = game::VipRows();
  RefreshUI();
}

DataVip* VipItem::Row() const {
  if (!listVip || index < 0 || static_cast<std::size_t>(index) >= listVip->size()) return nullptr;
  return (*listVip)[static_cast<std::size_t>(index)].get();
}

bool VipItem::IsSkill() const {
  const DataVip* row = Row();
  // A row that names a skill of the catalogue grants that skill; any other, equipment.
  return row && row->type种类 && game::SkillNamed(*row->type种类);
}

void VipItem::RefreshUI() {
  const DataVip* row = Row();
  if (!row) return;
  const std::string kind = row->type种类.value_or("");
  textVip->text = "Vip" + std::to_string(row->vip);
  textCount->text = "次数:" + std::to_string(game::Player().广告次数) + "/" + std::to_string(row->count);
  textEquip->text = IsSkill() ? "获得:" + kind : "获得: S级" + kind;
  textAttribute->text = row->isAttribute ? kAttributeText : "";
  RefreshVipTestColor();
  if (row->is已领取 && imageBg) imageBg->color = game::VipColour(imageBg->color);
  RefreshState();
}

void VipItem::RefreshState() {
  const DataVip* row = Row();
  if (!row || !game::HasPlayer()) return;
  const VipRowState state = VipRowStateOf(index, *row, game::Player());
  if (shown_ == state) return;
  shown_ = state;
  const RowLook look = LookOf(state, game::VipColour(kAheadBg));
  if (imageBg) imageBg->color = look.background;
  if (bt领取)
    if (auto* img = bt领取->node().Get<Image>()) img->color = look.button;
  if (text领取) text领取->text = look.label;
  if (dot领取 && dot领取->activeSelf() != look.dot) dot领取->SetActive(look.dot);
}

// The level rises while the page is open (a video watched beside the rows).
void VipItem::OnFrame(float) {
  RefreshState();
}

void VipItem::RefreshVipTestColor() {
  if (index >= game::Player().vip) return;
  for (Text* t : {textVip, textCount, textEquip, textAttribute})
    if (t) t->color = kReached;
}

void VipItem::OnButton领取() {
  DataVip* row = Row();
  if (!row || !game::HasPlayer()) return;
  if (index >= game::Player().vip) return game::Refuse("尚未达到条件");
  if (row->is已领取) return game::Refuse("已领取过了");
  // A reward that does not fit stays unclaimed; the bag refuses with its own tip.
  if (IsSkill())
    Skill总逻辑();
  else
    Equip总逻辑();
  if (!granted_) return;
  row->is已领取 = true;
  if (imageBg) imageBg->color = game::VipColour(imageBg->color);
  RefreshState();
  game::EquipSound();
}

void VipItem::Equip总逻辑() {
  granted_ = false;
  const std::string kind = Row()->type种类.value_or("");
  Ref<DataGoods> tmpl = game::EquipTemplate(4, kind);
  if (!tmpl) return;
  if (!VipGrant(NewVipEquip(*tmpl))) return;
  granted_ = true;
  game::Tip("获得: S级" + kind + " ,请去仓库查询");
}

void VipItem::Skill总逻辑() {
  granted_ = false;
  const std::string name = Row()->type种类.value_or("");
  Ref<DataGoods> skill = game::SkillNamed(name);
  if (!skill) return;
  if (!VipGrant(skill)) return;
  granted_ = true;
  game::Tip("获得技能:" + name + " ,请去仓库查询");
}

void VipItem::Reflect(Fields& f) {
  f("textVip", textVip)("textCount", textCount)("textEquip", textEquip)("textAttribute", textAttribute)(
      "imageBg", imageBg)("bt领取", bt领取)("text领取", text领取)("dot领取", dot领取)("index", index);
}
