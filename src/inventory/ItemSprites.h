// The pictures of items, by grade and kind.
#pragma once

class Sprites;

void GenerateItemSprites(Sprites& sprites);
