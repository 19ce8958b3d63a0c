// A small chart of our own for the balance tool: lines of a few series over play time, in
// panels stacked one above the other, written as a PNG. Each series is scaled to its own
// largest value, which is printed in its colour at the panel's top left; the time axis has
// a tick and its number of hours every so often.
#pragma once

#include <string>
#include <vector>

struct PlotSeries {
  std::vector<double> values;  // one per time point
  unsigned colour = 0;         // 0xRRGGBB
};

struct PlotPanel {
  std::vector<PlotSeries> series;
};

// `hours` are the time points, ascending. False with `error` when the file cannot be written.
bool WriteProgressPlot(const std::string& path, const std::vector<double>& hours, const std::vector<PlotPanel>& panels,
                       std::string& error);
