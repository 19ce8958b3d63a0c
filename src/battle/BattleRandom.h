// The battle's rolls: every draw goes through the engine generator (Rng::Engine()), so a
// seed reproduces a battle and tests can queue exact results; rules take it as `Rng&`.
#pragma once

#include "platform/core/Random.h"

// A percentage roll: 1 to 100.
inline int Roll(Rng& rng) { return rng.Range(1, 101); }
