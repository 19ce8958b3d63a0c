// toml++ as the game and the server include it.
//
// Its internal checks (TOML_ASSERT, and TOML_ASSERT_ASSUME, which a release build compiled
// with clang turns into an assumption the optimiser may rely on) are wrong about a few
// malformed texts: a table header cut short ("[" at the end, "[[[") trips them, although the
// parser then reports those as the parse errors they are. So the checks are compiled out in
// every build, without the assumptions: a bad config file is a config error, never an abort
// or undefined behaviour.
#pragma once

#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")
// <cassert> follows NDEBUG again for whoever includes it after this.
#include <cassert>
