/*
 * Keeps the daily count of paid videos and runs the reward button. On creation the stored count is
 * read and the network date requested; the answer decides whether that count is reset or still
 * stands against the limit. A press either pays at once, when the ad-free key is stored, or raises
 * the overlay, requests a video and polls the manager until one is loaded. Both ways of paying
 * lead to Reward成功播放, where the count rises and is saved.
 */
#include "rewards/RewardAdController.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/NetDate.h"
#include "platform/ui/Widgets.h"
#include "rewards/RewardAdManager.h"
#include "rewards/RewardRules.h"
#include "rewards/VipCtl.h"
#include "state/Game.h"
#include "state/GameManager.h"
#include "state/Services.h"

namespace {
constexpr const char* kKey次数 = "reward次数";
constexpr const char* kKeyDay = "day";
// The whole date of the last reset, beside "day", so a month later is still a new day.
constexpr const char* kKeyDate = "rewardDate";
}  // namespace

void RewardAdController::OnCreate() {
  btReward->AddListener([this] { OnButtonReward(); });
  PrefStore& prefs = Prefs(*this);
  reward次数 = prefs.HasKey(kKey次数) ? prefs.GetInt(kKey次数) : 0;
  reward限制 = kReward限制;
  InitDate();
}

void RewardAdController::OnDestroy() { alive_.reset(); }

void RewardAdController::InitDate() {
  GetNetDateTime([this](const std::string& date) { OnNetDate(date); });
}

void RewardAdController::GetNetDateTime(std::function<void(const std::string&)> done) {
  NetDate* net = world().Service<NetDate>();
  if (!net) {
    done("");
    return;
  }
  // The callback in done captures this, so the weak token is checked before it runs; OnDestroy
  // expires the token by releasing the only strong reference.
  std::weak_ptr<int> alive = alive_;
  net->Get(dateUrl, dateTimeoutMs, [alive, done = std::move(done)](const std::string& date) {
    if (!alive.expired()) done(date);
  });
}

void RewardAdController::OnNetDate(const std::string& httpDate) {
  const std::optional<NetDay> today = NetDayOf(httpDate);
  if (!today) {
    // Without a date the day cannot change, so the stored count still stands against the limit.
    Log::Info("网络时间获取失败: {}", httpDate.empty() ? std::string("没有 Date") : httpDate);
    if (reward次数 >= reward限制) btReward->node().SetActive(false);
    WriteCount();
    return;
  }
  day今天 = today->dd;
  date今天 = today->date;
  PrefStore& prefs = Prefs(*this);
  if (prefs.HasKey(kKeyDay)) {
    day参照 = prefs.GetString(kKeyDay);
  } else {
    prefs.SetString(kKeyDay, day今天);
    prefs.SetInt(kKey次数, reward次数);
    prefs.Flush();
    // Left empty although the key was just written, so the check below sees no earlier day; with
    // no stored date either, it starts the count at 0.
    day参照.clear();
  }
  Reward限制ForDay();
}

void RewardAdController::Reward限制ForDay() {
  PrefStore& prefs = Prefs(*this);
  const std::optional<std::string> storedDay =
      day参照.empty() ? std::nullopt : std::optional<std::string>(day参照);
  const std::optional<std::string> storedDate =
      prefs.HasKey(kKeyDate) ? std::optional<std::string>(prefs.GetString(kKeyDate)) : std::nullopt;
  if (IsNewDay(storedDay, storedDate, NetDay{day今天, date今天})) {
    reward次数 = 0;
    prefs.SetInt(kKey次数, 0);
    prefs.SetString(kKeyDay, day今天);
    prefs.SetString(kKeyDate, date今天);
    prefs.Flush();
  } else {
    if (!storedDate) {
      // A store from before the whole date was kept: today's count belongs to today.
      prefs.SetString(kKeyDate, date今天);
      prefs.Flush();
    }
    if (reward次数 >= reward限制) btReward->node().SetActive(false);
  }
  WriteCount();
}

void RewardAdController::OnButtonReward() {
  // VipFuLi stores a redeemed code under its own text, so this key being present means the code
  // was redeemed.
  if (Prefs(*this).HasKey(adFreeCode)) {
    game::GainGem(kRewardGem);
    game::Tip("获得 50 宝石");
    game::Player().广告次数 += 1;
    if (GameManager* gm = GameManager::Instance; gm && gm->vipCtl) gm->vipCtl->VipCheck();
    Reward成功播放();
    game::Click();
    return;
  }
  RewardShow();
}

void RewardAdController::RewardShow() {
  // The overlay goes up first because its countdown is what ends the wait when no video loads.
  if (rewardLoadPanel) rewardLoadPanel->SetActive(true);
  if (RewardAdManager::Instance) RewardAdManager::Instance->LoadRewardAd(false);
  StartRoutine(RewardShow逻辑());
}

Routine RewardAdController::RewardShow逻辑() {
  // The loop has no time limit of its own: it ends on a loaded video or when StopRoutines is
  // called, as LoadCD does at zero. The manager is looked up on each turn, since its OnDestroy can
  // clear Instance between waits.
  for (;;) {
    co_await wait(0.1f);
    RewardAdManager* manager = RewardAdManager::Instance;
    if (manager && manager->rewardVideoAdLoadSuccess) {
      if (rewardLoadPanel) rewardLoadPanel->SetActive(false);
      manager->ShowRewardAd();
      co_return;
    }
  }
}

void RewardAdController::Reward成功播放() {
  reward次数 += 1;
  // With a limit of 20, the 20th payment takes the count from 19 to 20 and hides the button.
  if (reward次数 >= reward限制) btReward->node().SetActive(false);
  WriteCount();
  PrefStore& prefs = Prefs(*this);
  prefs.SetInt(kKey次数, reward次数);
  prefs.Flush();
}

void RewardAdController::Load失败() { StopRoutines(); }

void RewardAdController::WriteCount() {
  if (textCount) textCount->text = RewardCountText(reward次数, reward限制);
}

void RewardAdController::Reflect(Fields& f) {
  f("rewardLoadPanel", rewardLoadPanel)("btReward", btReward)("textCount", textCount)("day今天", day今天)(
      "day参照", day参照)("reward限制", reward限制)("reward次数", reward次数)("dateUrl", dateUrl)(
      "date今天", date今天);
}
