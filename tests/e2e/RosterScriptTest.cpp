// The roster scripts end to end: a new game, then a restart on the same data.
#include <gtest/gtest.h>

#include "support/Scripts.h"

namespace {

TEST(RosterScript, NewGameThenRestart) { RunScriptPair("roster.script", "roster-after-restart.script"); }

}  // namespace
