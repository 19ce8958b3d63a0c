// A price the player cannot pay, shown in the warning colour; in the text's own colour once
// they can. The price is read every frame from the panel that shows it, and the balance
// from the player record, so earning or spending elsewhere recolours it at once.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class PriceTint : public Component {
  LEGIONS_COMPONENT(PriceTint)
 public:
  Text* text = nullptr;
  std::function<int()> price;
  bool gems = false;  // paid in gems, else in silver
  Color warning{1.0f, 0.36f, 0.30f, 1.0f};

  // Tints `text` by `price`, on the text's own node.
  static PriceTint& Attach(Text& text, std::function<int()> price, bool gems);

  void OnCreate() override;
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override { f("gems", gems); }

 private:
  Color normal_{1, 1, 1, 1};
};
