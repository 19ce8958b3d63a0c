// The three screens and the game's templates, registered with a world.
//
//   "Start"       the start screen: name entry (the first scene)
//   "GameMain"    the main screen: top bar, tab bar and the pages
//   "BattleField" the battle screen
#pragma once

class World;
class Config;
class Sprites;
class Content;

void RegisterScreens(World& world, const Config& config, Sprites& sprites);
// Fills the sprite registry: item icons, grade icons, portraits, interface marks.
void GenerateSprites(Sprites& sprites, const Content& content);
