// Writes the game's icon as a PNG for the desktop: legions_icon OUT.png SIZE FONT
#include <cstdlib>
#include <iostream>
#include <string>

#include "render/Icon.h"
#include "render/Png.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: legions_icon OUT.png SIZE FONT\n";
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::cerr << "legions_icon: SIZE must be 16 to 1024\n";
    return 2;
  }
  std::string error;
  if (!WritePngRgba(argv[1], size, size, DrawIcon(size, argv[3]), error)) {
    std::cerr << "legions_icon: " << error << "\n";
    return 1;
  }
  return 0;
}
