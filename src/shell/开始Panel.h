// The start screen's name entry. The first start asks for a name; later starts show the
// stored one, locked, with Begin ready. While the name can still be typed, the panel counts
// its characters against the limit, says that the name is permanent and shown on the
// leaderboard, and explains a character that was refused (one the font cannot draw).
// Enter starts the game whenever Begin is shown.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"

class InputField;
class Button;
class Text;
class NameCheckClient;

class 开始Panel : public Component {
  LEGIONS_COMPONENT(开始Panel)
 public:
  InputField* input名字 = nullptr;
  Button* buttonBegin = nullptr;
  Text* textCount = nullptr;    // "3/32"
  Text* textNotice = nullptr;   // the name is permanent and shown on the leaderboard
  Text* textRefused = nullptr;  // why a typed character did not appear
  Text* textTaken = nullptr;    // the leaderboard says the name is another player's
  // The leaderboard server that is asked whether a typed name is free; empty: none.
  std::string leaderboardHost;
  int leaderboardPort = 10001;

  static constexpr const char* kNotice = "名字确定后不能更改，并会显示在排行榜上";
  static constexpr const char* kRefused = "名字里不能有无法显示的字符（如表情符号）";
  static constexpr float kRefusedSeconds = 3.0f;
  static constexpr const char* kTaken = "这个名字已被其他玩家使用";
  static constexpr const char* kNameNotAllowed = "名字里有不能使用的字符";
  // The name is asked about once typing pauses this long, so fast typing sends one question.
  static constexpr float kAskAfterSeconds = 0.3f;

  开始Panel();
  ~开始Panel() override;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void OnButtonBegin();
  // Whether the leaderboard said the typed name cannot be this player's.
  bool NameTaken() const;
  void Reflect(Fields& f) override {
    f("input名字", input名字)("buttonBegin", buttonBegin)("textCount", textCount)("textNotice", textNotice)(
        "textRefused", textRefused)("textTaken", textTaken);
  }

 private:
  std::string Name() const;  // as typed, without the spaces around it
  bool HasName() const;
  void RefreshEntryHelp(float dt);
  void CheckName(float dt);
  std::unique_ptr<NameCheckClient> nameCheck_;
  std::string seen_;        // the name as typed at the last frame
  std::string asked_;       // the name last asked about
  float askIn_ = -1.0f;     // seconds until the typed name is asked about; < 0: nothing to ask
  int refusedSeen_ = 0;
  float refusedShown_ = 0.0f;  // seconds the refusal tip has left
};
