// A lock cover over a feature's entry. Each time it is shown it hides itself once the
// feature is open: the general features with the first general, the legion feature with the
// first legion, anything else at a team level.
#pragma once

#include <string>

#include "platform/core/Component.h"

class UnlockCtl : public Component {
  LEGIONS_COMPONENT(UnlockCtl)
 public:
  std::string type;
  int unlockLevel = 0;

  void OnShow() override;
  bool ShouldOpen() const;
  void Reflect(Fields& f) override { f("type", type)("unlockLevel", unlockLevel); }
};
