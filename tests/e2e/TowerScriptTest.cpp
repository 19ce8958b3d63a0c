// The tower scripts end to end: a new game to a won floor and the next one, then a restart
// on the same data.
#include <gtest/gtest.h>

#include "support/Scripts.h"

namespace {

TEST(TowerScript, NewGameWinsFloorOneThenRestart) { RunScriptPair("tower.script", "tower-after-restart.script"); }

}  // namespace
