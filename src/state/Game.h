// What the pages and panels of every feature reach of the game: the records of the data
// owner, paying or refusing, the interface sounds, and the change notices. Each call is safe
// when its owner is missing (no main screen, headless rule tests): a list then reads empty,
// paying fails quietly, a sound is not played and a notice reaches no one.
//
//   if (!game::SpendMoney(price)) return;   // refused: "银两不足" on the tip line, error sound
//   ...do the upgrade...
//   game::Send(Notice::Unit(*general));     // the totals panels recompute it
//
// The lists are read afresh on every use, because a reload of the state replaces them.
#pragma once

#include <string>

#include "state/DataManager.h"
#include "state/Notices.h"
#include "state/Records.h"

class Content;

namespace game {

// --- records -----------------------------------------------------------------------------
ListRef<DataCha> Generals();
ListRef<DataCha> Legions();
ListRef<DataGoods> Bag();
inline bool Empty(const ListRef<DataCha>& roster) { return !roster || roster->empty(); }
// The record at that position, or nullptr for a position out of range or an empty entry.
DataCha* GeneralAt(int index);
DataCha* LegionAt(int index);
DataGoods* ItemAt(const ListRef<DataGoods>& list, int index);
// The general or legion whose equipment or skill slots are this list, or nullptr (the bag).
DataCha* WearerOf(const ListRef<DataGoods>& list);
inline bool IsBag(const ListRef<DataGoods>& list) { return list && list == Bag(); }
// The player record; only while the data owner exists.
DataPlayer& Player();
// The game's content; an empty one while the data owner has none (no kind, no skill).
const Content& GameContent();

// --- paying and refusing -----------------------------------------------------------------
// Pays the price when the balance covers it (an equal balance does); otherwise shows
// "银两不足" / "宝石不足" with the error sound and changes nothing. Returns whether it paid.
bool SpendMoney(int price);
bool SpendGem(int price);
// The common refusal: the tip on the tip line and the error sound.
void Refuse(const std::string& tip);
// A tip on the tip line, without a sound.
void Tip(const std::string& text);

// --- interface sounds --------------------------------------------------------------------
void Click();
void ErrorSound();
void LevelUpSound();
void EquipSound();
void ChangedSound();

// --- change notices (state/Notices.h) --------------------------------------------------
void Send(const Notice& notice);
void Listen(Change what, const Component& owner, Notices::Listener listener);

}  // namespace game
