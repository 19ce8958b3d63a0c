// The battle screen "BattleField": arena, camera, battle manager, unit templates and interface.
#pragma once

#include <memory>

class World;
class Config;
class BattleContext;

void BuildBattleScreen(World& world, const Config& config);

// The same screen around this battle: the window's is BattleContext::ForWindow(), a battle of
// its own (FightAlone) brings its records and seed.
void BuildBattleField(World& world, std::unique_ptr<BattleContext> battle);
