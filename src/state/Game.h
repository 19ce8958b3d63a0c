// What the pages and panels of every feature reach of the game: the records of the data
// owner and its catalogue, the battle hand-over, paying or refusing, the interface sounds and
// music, and the change notices. A page, panel or widget reaches the game through here (or
// through the references its page was built with), not through a class's Instance field, so
// an owner can change without every page following it. Each call is safe when its owner is
// missing (no main screen, headless rule tests): a list then reads empty, paying fails
// quietly, a sound is not played and a notice reaches no one.
//
//   if (!game::SpendMoney(price)) return;   // refused: "银两不足" on the tip line, error sound
//   ...do the upgrade...
//   game::Send(Notice::Unit(*general));     // the totals panels recompute it
//
// The lists are read afresh on every use, because a reload of the state replaces them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/DataManager.h"
#include "state/Notices.h"
#include "state/Records.h"

class Content;
struct Color;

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
// Whether the data owner exists and holds the player record Player() returns.
bool HasPlayer();
// The game's content; an empty one while the data owner has none (no kind, no skill).
const Content& GameContent();
ListRef<DataVip> VipRows();
// The formation's places, by general name (empty places unset); null without the data owner.
Ref<StrList> Formation();
// The whole state, for the rules that take all of it (the sweep's orders and pay, the
// unlocks, the cloud copy); null without the data owner. Pages read single records above.
DataManager* Data();

// The next save point saves even when nothing changed (as a new version).
void SaveAgain();
// Whether loot won waits outside the bag. Every save point moves in what fits, so what still
// waits after one is waiting for room.
bool LootWaiting();

// --- the catalogue (state/Catalogue.h), empty or null without the data owner ---------------
// The grade icons, index 0 (D) to 4 (S).
const std::vector<std::string>& GradeIcons();
const std::vector<std::string>& AttributeNames();
// "" outside the attribute table.
const std::string& AttributeName(int attributeIndex);
// The item's picture, or null when the icon set has none for it.
const std::string* ItemIcon(const OptStr& itemName);
// The catalogue entry of that grade and kind; it must not be handed out (copy it).
Ref<DataGoods> EquipTemplate(int grade, const std::string& kind);
Ref<DataGoods> SkillNamed(const std::string& name);
// A skill drawn uniformly from the engine's random source.
Ref<DataGoods> AnySkill();
ListRef<DataCha> LegionTemplates();

// --- the battle hand-over ----------------------------------------------------------------
// The tower floor the next battle fights, and whose general the camera follows there.
void HandTowerFloor(int floor);
void HandTowerAgain();  // the floor handed last time, again
void FollowInBattle(const OptStr& general);

// --- paying and refusing -----------------------------------------------------------------
// Pays the price when the balance covers it (an equal balance does); otherwise shows
// "银两不足" / "宝石不足" with the error sound and changes nothing. Returns whether it paid.
bool SpendMoney(int price);
bool SpendGem(int price);
// The common refusal: the tip on the tip line and the error sound (the sound alone without a
// main screen).
void Refuse(const std::string& tip);
// A tip on the tip line, without a sound.
void Tip(const std::string& text);
// Adds to the balance (stopping at the largest amount); the top bar follows. Pays on any
// screen while there is a player record; returns false (and pays nothing) without one.
bool GainMoney(int amount);
bool GainGem(int amount);
// The highlight of what the player has reached (a claimed VIP row, the player's own rank);
// `otherwise` while there is no main screen.
Color VipColour(Color otherwise);
// Whether the developer keys act (configuration); off without a main screen.
bool DeveloperKeys();

// --- interface sounds --------------------------------------------------------------------
void Click();
void ErrorSound();
void LevelUpSound();
void EquipSound();
void ChangedSound();
void HomeMusic();
void FightMusic();
// The music and effects shares of the volume; none without the audio owner.
std::optional<std::pair<float, float>> Volumes();
void SetVolumes(float music, float effects);

// --- change notices (state/Notices.h) --------------------------------------------------
void Send(const Notice& notice);
void Listen(Change what, const Component& owner, Notices::Listener listener);

}  // namespace game
