// The battle screen "BattleField": arena, camera, battle manager, unit templates and interface.
#pragma once

class World;
class Config;

void BuildBattleScreen(World& world, const Config& config);
