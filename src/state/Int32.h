// The game's 32-bit signed arithmetic, defined for any saved value: a sum or product beyond
// the int range wraps around as two's complement, as the attribute totals do, instead of
// being undefined behaviour in C++. A hand-edited or absurd save then shows a wrong-looking
// number but never crashes the game.
#pragma once

#include <cstdint>

inline int Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline int Add32(int a, int b) { return Wrap32(static_cast<std::int64_t>(a) + b); }
inline int Mul32(int a, int b) { return Wrap32(static_cast<std::int64_t>(a) * b); }
