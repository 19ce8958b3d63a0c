// `legions --fight-floor N`: the game starts headless on its data folder, the tower page's
// hand-over sends the saved formation into floor N (auto battle), the floor is fought to
// the end (at most 10 minutes of game time) and one summary line is printed; then the game
// quits as a player would, so the silver, experience and chests won are saved. With stats, a
// second line holds the battle's statistics as JSON (StatsJson).
#pragma once

#include "app/GameApp.h"

// Returns the exit code: 0 when the floor was decided, 1 when the time ran out or the game
// could not start (with StartFailure's code for the latter).
int RunFightFloor(GameOptions options, int floor, bool stats = false);
