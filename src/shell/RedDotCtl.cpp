/*
 * Shows or hides the red dots placed on other nodes. Mark pairs a dot with a condition; Recompute
 * gathers the game's state, works out the dots from it and applies each condition. Notices only
 * set a flag, so several in one frame cost one pass. The bag's dot compares owned goods with the
 * counts last seen, which are kept in the preferences.
 */
#include "shell/RedDotCtl.h"

#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "roster/RecruitRules.h"
#include "state/Game.h"
#include "state/Services.h"

namespace {

constexpr float kDotSize = 26.0f;
constexpr Color kDotColour{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

Node& AddRedDot(Node& host) {
  Node& dot = host.AddChild("RedDot");
  auto& r = dot.Add<Rect>();
  // In the host's top right corner, reaching a little over its edge, clear of a centred label.
  r.anchor = {1.0f, 0.0f};
  r.pivot = {0.5f, 0.5f};
  // 26 * 0.35 = 9.1 in from each edge; with a half size of 13, the dot reaches 3.9 past the
  // corner's edges.
  r.position = {-kDotSize * 0.35f, kDotSize * 0.35f};
  r.size = {kDotSize, kDotSize};
  auto& img = dot.Add<Image>();
  img.sprite = "红点";
  img.color = kDotColour;
  // Presses on the dot go through to the host.
  img.blocksInput = false;
  dot.SetActive(false);
  return dot;
}

Node& RedDotCtl::Mark(Node& host, Condition when) {
  Node& dot = AddRedDot(host);
  markers_.push_back({&dot, std::move(when)});
  return dot;
}

void RedDotCtl::OnCreate() {
  seen_ = ParseGoodsCount(Prefs(*this).GetString(kBagSeenKey));
  for (Change what : {Change::Unit, Change::Bag, Change::Money})
    game::Listen(what, *this, [this](const Notice&) { changed_ = true; });
}

DotState RedDotCtl::Gather() {
  DotState s;
  // Without a player the state keeps its defaults.
  if (!game::HasPlayer()) return s;
  s.player = &game::Player();
  s.generals = game::Generals().get();
  s.legions = game::Legions().get();
  s.vipRows = game::VipRows().get();
  s.content = world().Service<Content>();
  if (const Config* config = world().Service<Config>()) s.developer = config->GetBool("developer.developer_keys", false);
  PrefStore& prefs = Prefs(*this);
  s.freeGeneralUsed = prefs.HasKey(kFirstGeneralKey);
  s.freeLegionUsed = prefs.HasKey(kFirstLegionKey);
  s.bagHasNew = BagHasNew();
  return s;
}

bool RedDotCtl::BagHasNew() {
  // Empty lists stand in for null ones and must outlive the OwnedGoods call.
  const List<DataGoods> noGoods;
  const List<DataCha> noUnits;
  const ListRef<DataGoods> bag = game::Bag();
  const ListRef<DataCha> generals = game::Generals(), legions = game::Legions();
  GoodsCount now = OwnedGoods(bag ? *bag : noGoods, generals ? *generals : noUnits, legions ? *legions : noUnits);
  if (bagPage && bagPage->ActiveInHierarchy()) {
    // With the bag open this runs every frame, so the preferences are written only when the counts
    // change.
    if (now != seen_) {
      seen_ = std::move(now);
      PrefStore& prefs = Prefs(*this);
      prefs.SetString(kBagSeenKey, GoodsCountText(seen_));
      prefs.Flush();
    }
    return false;
  }
  return HasNewGoods(now, seen_);
}

void RedDotCtl::OnFrame(float dt) {
  sinceCheck_ += dt;
  // While the bag is open what it shows counts as seen at once.
  const bool bagOpen = bagPage && bagPage->ActiveInHierarchy();
  // The timer picks up changes that send no notice, such as the preference keys read in Gather.
  if (!changed_ && !bagOpen && sinceCheck_ < kRecheckSeconds) return;
  Recompute();
}

void RedDotCtl::Recompute() {
  // Cleared before gathering, so a notice raised during the pass causes another one next frame.
  changed_ = false;
  sinceCheck_ = 0.0f;
  dots_ = ComputeRedDots(Gather());
  for (Marker& m : markers_) {
    const bool on = m.when(dots_);
    if (m.dot->activeSelf() != on) m.dot->SetActive(on);
  }
}
