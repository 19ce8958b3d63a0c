// The audio owner moved to state/, where every subsystem may use it; this name stays for
// code written against the old place.
#pragma once

#include "state/AudioManager.h"
