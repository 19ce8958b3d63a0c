// The start screen's name entry. The first start asks for a name; later starts show the
// stored one, locked, with Begin ready. While the name can still be typed, the panel counts
// its characters against the limit, says that the name is permanent and shown on the
// leaderboard, and explains a character that was refused (one the font cannot draw).
// Enter starts the game whenever Begin is shown.
#pragma once

#include <string>

#include "platform/core/Component.h"

class InputField;
class Button;
class Text;

class 开始Panel : public Component {
  LEGIONS_COMPONENT(开始Panel)
 public:
  InputField* input名字 = nullptr;
  Button* buttonBegin = nullptr;
  Text* textCount = nullptr;    // "3/32"
  Text* textNotice = nullptr;   // the name is permanent and shown on the leaderboard
  Text* textRefused = nullptr;  // why a typed character did not appear

  static constexpr const char* kNotice = "名字确定后不能更改，并会显示在排行榜上";
  static constexpr const char* kRefused = "名字里不能有无法显示的字符（如表情符号）";
  static constexpr float kRefusedSeconds = 3.0f;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnButtonBegin();
  void Reflect(Fields& f) override {
    f("input名字", input名字)("buttonBegin", buttonBegin)("textCount", textCount)("textNotice", textNotice)(
        "textRefused", textRefused);
  }

 private:
  std::string Name() const;  // as typed, without the spaces around it
  bool HasName() const;
  void RefreshEntryHelp(float dt);
  int refusedSeen_ = 0;
  float refusedShown_ = 0.0f;  // seconds the refusal tip has left
};
