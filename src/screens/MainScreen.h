// The main screen "GameMain": top bar, the page behind each tab, tab bar, tip line, tutorial.
#pragma once

class World;
class Config;
class Sprites;

void BuildMainScreen(World& world, const Config& config, Sprites& sprites);
