// The bag scripts end to end: chests opened, filtered, a bow worn and enhanced, then a restart
// on the same data.
#include <gtest/gtest.h>

#include "support/Scripts.h"

namespace {

TEST(InventoryScript, ChestsToAnEnhancedBowThenRestart) { RunScriptPair("inventory.script", "inventory-after-restart.script"); }

}  // namespace
