// What the tower pages reach on the main screen: the data owner, the coordinator's tips and
// the interface sounds. Each call is safe when its owner is missing (headless rule tests).
#pragma once

#include <string>

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "state/AudioManager.h"
#include "state/DataManager.h"
#include "state/GameManager.h"

namespace tower {

inline void Click() {
  if (AudioManager::Instance) AudioManager::Instance->UI_Click();
}
inline void Tip(const std::string& text) {
  if (GameManager::Instance) GameManager::Instance->TipsText(text);
}
inline void Refuse(const std::string& text) {
  if (GameManager::Instance) GameManager::Instance->Refuse(text);
}
inline void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}
inline void SetActive(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}
inline void SetLabelColor(Button* b, Color c) {
  if (!b) return;
  if (Node* label = b->node().Find("Text"))
    if (auto* t = label->Get<Text>()) t->color = c;
}

inline constexpr Color kGreen{0, 1, 0, 1};

}  // namespace tower
