#include "rewards/VipItem.h"

#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/AudioManager.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "state/GameManager.h"
#include "rewards/VipGrant.h"

namespace {
constexpr Color kReached{0, 1, 0, 1};
}  // namespace

void VipItem::OnCreate() {
  if (bt领取) bt领取->AddListener([this] { OnButton领取(); });
}

void VipItem::SetData(int tempIndex) {
  index = tempIndex;
  listVip = DataManager::Instance->listVip;
  RefreshUI();
}

DataVip* VipItem::Row() const {
  if (!listVip || index < 0 || static_cast<std::size_t>(index) >= listVip->size()) return nullptr;
  return (*listVip)[static_cast<std::size_t>(index)].get();
}

bool VipItem::IsSkill() const {
  const DataVip* row = Row();
  return row && (row->type种类 == "旋风斩" || row->type种类 == "命疗术");
}

void VipItem::RefreshUI() {
  const DataVip* row = Row();
  if (!row) return;
  const std::string kind = row->type种类.value_or("");
  textVip->text = "Vip" + std::to_string(row->vip);
  textCount->text = "次数:" + std::to_string(DataManager::Instance->Player().广告次数) + "/" + std::to_string(row->count);
  textEquip->text = IsSkill() ? "获得:" + kind : "获得: S级" + kind;
  textAttribute->text = row->isAttribute ? kAttributeText : "";
  RefreshVipTestColor();
  if (row->is已领取 && imageBg && GameManager::Instance) imageBg->color = GameManager::Instance->colorVip;
}

void VipItem::RefreshVipTestColor() {
  if (index >= DataManager::Instance->Player().vip) return;
  for (Text* t : {textVip, textCount, textEquip, textAttribute})
    if (t) t->color = kReached;
}

void VipItem::OnButton领取() {
  GameManager* gm = GameManager::Instance;
  DataVip* row = Row();
  if (!row || !gm) return;
  if (index >= DataManager::Instance->Player().vip) return gm->Refuse("尚未达到条件");
  if (row->is已领取) return gm->Refuse("已领取过了");
  // A reward that does not fit stays unclaimed; the bag refuses with its own tip.
  if (IsSkill())
    Skill总逻辑();
  else
    Equip总逻辑();
  if (!granted_) return;
  row->is已领取 = true;
  if (imageBg) imageBg->color = gm->colorVip;
  if (AudioManager::Instance) AudioManager::Instance->UI_Equip();
}

void VipItem::Equip总逻辑() {
  granted_ = false;
  const std::string kind = Row()->type种类.value_or("");
  Ref<DataGoods> tmpl = CatalogueEquip(*DataManager::Instance, 4, kind);
  if (!tmpl) return;
  if (!VipGrant(NewVipEquip(*tmpl))) return;
  granted_ = true;
  GameManager::Instance->TipsText("获得: S级" + kind + " ,请去仓库查询");
}

void VipItem::Skill总逻辑() {
  granted_ = false;
  const std::string name = Row()->type种类.value_or("");
  Ref<DataGoods> skill = SkillByName(*DataManager::Instance, name);
  if (!skill) return;
  if (!VipGrant(skill)) return;
  granted_ = true;
  GameManager::Instance->TipsText("获得技能:" + name + " ,请去仓库查询");
}

void VipItem::Reflect(Fields& f) {
  f("textVip", textVip)("textCount", textCount)("textEquip", textEquip)("textAttribute", textAttribute)(
      "imageBg", imageBg)("bt领取", bt领取)("index", index);
}
