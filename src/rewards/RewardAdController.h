// The rewarded-video panel: the reward button, the "次数:" counter and the daily limit.
//
// When first created it asks the network for today's date (off the main thread) and, when
// the answer comes back, resets the count on a new day or hides the button at the limit.
// The count is reset only then: a panel that stays open past midnight keeps the old day.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"

class Button;
class Text;

class RewardAdController : public Component {
  LEGIONS_COMPONENT(RewardAdController)
 public:
  Node* rewardLoadPanel = nullptr;  // the loading overlay, with its LoadCD
  Button* btReward = nullptr;
  Text* textCount = nullptr;
  std::string day今天;   // two-digit day of month of the network date; empty until it is known
  std::string day参照;   // the stored "day" at start; empty when there was none
  int reward限制 = 0;
  int reward次数 = 0;

  // Configuration: the web server whose "Date" header is the day, and the gift code whose
  // redemption pays videos at once.
  std::string dateUrl;
  int dateTimeoutMs = 3000;
  std::string adFreeCode = "bkfr790268";
  std::string date今天;  // the whole network date ("2026-12-24"); empty until it is known

  void OnCreate() override;
  void OnDestroy() override;

  void InitDate();
  // The answer of the date request, on the main thread.
  void OnNetDate(const std::string& httpDate);
  void Reward限制ForDay();
  // Asks for the network date; done gets the "Date" header's value, or "".
  void GetNetDateTime(std::function<void(const std::string&)> done);
  void OnButtonReward();
  void RewardShow();
  Routine RewardShow逻辑();
  void Reward成功播放();
  void Load失败();
  void Reflect(Fields& f) override;

 private:
  void WriteCount();
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers after destroy are dropped
};
