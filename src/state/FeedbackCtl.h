// A short line in gold over the main screen after an action succeeded (a recruit, a level-up,
// a grade-up, points confirmed), so that the player sees it happened even where the page
// itself barely changes. It is not the tip line, which says why something was refused.
#pragma once

#include <string>

#include "platform/core/Component.h"

class Text;

class FeedbackCtl : public Component {
  LEGIONS_COMPONENT(FeedbackCtl)
 public:
  static FeedbackCtl* Instance;
  static constexpr float kSeconds = 1.5f;

  Text* textContent = nullptr;
  float shownFor = 0.0f;  // seconds left

  // Shows the line on the live main screen, if there is one.
  static void Show(const std::string& text);

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override { f("textContent", textContent)("shownFor", shownFor); }
};
