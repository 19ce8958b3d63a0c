// The tower page: the floor to replay (typed) and the highest floor, a choice of one
// deployed general to steer or auto battle, and the two buttons that enter the battle.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class World;

class 魔塔Ctl : public Component {
  LEGIONS_COMPONENT(魔塔Ctl)
 public:
  InputField* input当前层 = nullptr;
  Text* text最高层 = nullptr;
  Button* bt当前层 = nullptr;
  Button* bt最高层 = nullptr;
  std::vector<Button*> listBt武将;  // button i stands for roster position i
  Button* btAuto = nullptr;
  int currentIndex武将 = -1;       // -1: auto battle
  // After a victory the end panel's countdown starts the next floor instead of the same one
  // (kept in the preference kAutoAdvancePref; off unless chosen).
  Toggle* toggle自动下一层 = nullptr;

  void OnCreate() override;
  void OnShow() override;
  void OnFirstFrame() override;

  void Refresh层数();
  void Refresh控制();
  void OnEndEdit(const std::string& value);
  void OnButtonChose武将(int value);
  void OnButton自动战斗();
  bool 判断是否至少有一名武将布阵() const;
  void OnButton进入魔塔(const std::string& type);
  void Reflect(Fields& f) override;
};

inline constexpr const char* kAutoAdvancePref = "autoAdvance";
// Whether the player chose auto-advance (false without a preference store).
bool AutoAdvance(const World& world);

// The floor a typed text asks for, clamped to 1 .. highest; nullopt when the text is not a
// whole number (empty, letters), so the current floor stays. Numbers too long for 32 bits
// clamp like any other out-of-range number.
std::optional<int> TypedFloor(const std::string& text, int highest);
