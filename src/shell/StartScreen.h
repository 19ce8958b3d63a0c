// The start screen "Start": sign-in and name entry.
#pragma once

class World;
class Config;

void BuildStartScreen(World& world, const Config& config);
