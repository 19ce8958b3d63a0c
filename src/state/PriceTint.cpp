#include "state/PriceTint.h"

#include "platform/core/Node.h"
#include "state/DataManager.h"

PriceTint& PriceTint::Attach(Text& text, std::function<int()> price, bool gems) {
  auto& tint = text.node().Add<PriceTint>();
  tint.text = &text;
  tint.price = std::move(price);
  tint.gems = gems;
  return tint;
}

void PriceTint::OnCreate() {
  if (text) normal_ = text->color;
}

void PriceTint::OnFrame(float) {
  if (!text || !price || !DataManager::Instance || DataManager::Instance->listPlayer->empty()) return;
  const DataPlayer& p = DataManager::Instance->Player();
  // An equal balance suffices, as the payment itself decides.
  const bool payable = (gems ? p.gem : p.money) >= price();
  text->color = payable ? normal_ : warning;
}
