// How game components reach the platform services of their world.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"

inline PrefStore& Prefs(const Component& c) { return *c.world().Service<PrefStore>(); }
inline SaveStore* Saves(const Component& c) { return c.world().Service<SaveStore>(); }
