// Every key the game's configuration files may hold (see ConfigKeys.cpp for how to add one).
#pragma once

#include "platform/config/Config.h"

const ConfigSchema& GameConfigKeys();

// The user's own file that overrides the shipped configuration key by key:
// $XDG_CONFIG_HOME/legions/game.toml, else ~/.config/legions/game.toml. Empty when neither
// variable gives a place.
std::string UserConfigPath();
