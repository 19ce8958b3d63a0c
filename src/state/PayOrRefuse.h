// Paying for something or refusing it, and the interface sounds, as every page of the game
// does them. Each call is safe when its owner is missing (no main screen, headless rule
// tests): paying then fails quietly and a sound is not played.
//
//   if (!pay::Money(price)) return;   // refused: "银两不足" on the tip line, error sound
//   ...do the upgrade...
#pragma once

#include <string>

namespace pay {

// Pays the price when the balance covers it (an equal balance does); otherwise shows
// "银两不足" / "宝石不足" with the error sound and changes nothing. Returns whether it paid.
bool Money(int price);
bool Gem(int price);
// The common refusal: the tip on the tip line and the error sound.
void Refuse(const std::string& tip);
// A tip on the tip line, without a sound.
void Tip(const std::string& text);

}  // namespace pay

namespace sound {

void Click();
void Error();
void LevelUp();
void Equip();
void EquipChange();

}  // namespace sound
