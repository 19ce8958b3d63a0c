/*
 * Recolours a text each frame by comparing the player's silver or gems with what a price callback
 * returns.
 */
#include "state/PriceTint.h"

#include "platform/core/Node.h"
#include "state/Game.h"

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
  // Without a price callback or a player, the text keeps the colour it last had.
  if (!text || !price || !game::HasPlayer()) return;
  const DataPlayer& p = game::Player();
  // An equal balance suffices, as the payment itself decides.
  const bool payable = (gems ? p.gem : p.money) >= price();
  text->color = payable ? normal_ : warning;
}
