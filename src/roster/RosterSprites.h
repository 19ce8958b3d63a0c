// Portraits of the recruitable generals and pictures of the legions.
#pragma once

class Sprites;

void GenerateRosterSprites(Sprites& sprites);
