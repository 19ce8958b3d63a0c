// The pictures of items, by grade and kind, as the content describes them.
#pragma once

class Content;
class Sprites;

void GenerateItemSprites(Sprites& sprites, const Content& content);
