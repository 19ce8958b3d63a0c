// Portraits of the recruitable generals and pictures of the legions.
#pragma once

class Content;
class Sprites;

void GenerateRosterSprites(Sprites& sprites, const Content& content);
