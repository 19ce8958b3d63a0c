// window.txt in the data folder: where the window was and how large, as the player left it
// ("x y width height maximized", one line). A file that does not read as a size the window
// can take is no remembered place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/Presenter.h"

std::optional<WindowGeometry> ParseGeometry(std::string_view text);
std::string GeometryText(const WindowGeometry& g);
// Reads at most a small regular file: anything else there is no remembered place.
std::optional<WindowGeometry> ReadGeometry(const std::string& path);
// Written to a new file first and renamed over the old one, so a kill never leaves half a line.
void WriteGeometry(const std::string& path, const WindowGeometry& g);
