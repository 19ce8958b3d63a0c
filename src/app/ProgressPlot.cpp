/*
 * Draws the chart into an RGB pixel buffer in memory and hands that buffer to the PNG writer at
 * the end, so drawing itself cannot fail. Every stroke, from axes to lettering, ends in single
 * clipped pixels. A panel is laid out from its index alone; the panels share the time scale, while
 * each series finds its own vertical one.
 */
#include "app/ProgressPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "render/Png.h"

namespace {

// Pixels. They leave a plot area of 1200 - 70 - 20 = 1110 by 380 - 30 - 40 = 310 in each panel.
constexpr int kWidth = 1200, kPanelHeight = 380, kMarginLeft = 70, kMarginRight = 20, kMarginTop = 30,
              kMarginBottom = 40;

// Digits, '.', 'h' and 'x' in a 3x5 pixel font, one row per entry, bits from the left.
const char* Glyph(char c) {
  switch (c) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    case '.': return "000000000000010";
    case 'h': return "100100111101101";
    case 'k': return "100101110101101";
    case 'M': return "101111111101101";
    // A character without a glyph comes out as a blank of the same width, so the text after it
    // keeps its place.
    default: return "000000000000000";
  }
}

struct Canvas {
  int w, h;
  std::vector<std::uint8_t> px;
  // Three bytes per pixel, rows from the top, all starting at 255: a white sheet.
  Canvas(int w, int h) : w(w), h(h), px(static_cast<std::size_t>(w) * h * 3, 255) {}
  void Put(int x, int y, unsigned c) {
    // Clipping happens here, so callers may draw past the edges.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
    p[0] = static_cast<std::uint8_t>(c >> 16), p[1] = static_cast<std::uint8_t>(c >> 8), p[2] = static_cast<std::uint8_t>(c);
  }
  void Line(double x0, double y0, double x1, double y1, unsigned c, int thick = 1) {
    // At least 1, so a line of no length does not divide by zero below. One step more than the
    // longer side in pixels keeps the line free of gaps.
    const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t)), y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      for (int dx = 0; dx < thick; ++dx)
        for (int dy = 0; dy < thick; ++dy) Put(x + dx, y + dy, c);
    }
  }
  // Text at (x, y), its top left; each font pixel drawn as scale x scale.
  void Text(int x, int y, const std::string& s, unsigned c, int scale = 3) {
    for (char ch : s) {
      const char* g = Glyph(ch);
      for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 3; ++col)
          if (g[r * 3 + col] == '1')
            for (int dx = 0; dx < scale; ++dx)
              for (int dy = 0; dy < scale; ++dy) Put(x + col * scale + dx, y + r * scale + dy, c);
      // Three columns and one blank column: 12 pixels a character at scale 3.
      x += 4 * scale;
    }
  }
};

// Keeps labels short with the letters the font has: 9999 stays "9999", 25000 becomes "25k" and
// 1234567 becomes "1.2M".
std::string Short(double v) {
  char buf[32];
  if (v >= 1e6)
    std::snprintf(buf, sizeof buf, "%.1fM", v / 1e6);
  else if (v >= 1e4)
    std::snprintf(buf, sizeof buf, "%.0fk", v / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

bool WriteProgressPlot(const std::string& path, const std::vector<double>& hours, const std::vector<PlotPanel>& panels,
                       std::string& error) {
  // Without panels the picture is still one panel high, and blank.
  Canvas cv(kWidth, kPanelHeight * static_cast<int>(std::max<std::size_t>(panels.size(), 1)));
  // Kept above zero because positions are divided by it.
  const double tMax = hours.empty() ? 1.0 : std::max(hours.back(), 1e-6);
  const int plotW = kWidth - kMarginLeft - kMarginRight, plotH = kPanelHeight - kMarginTop - kMarginBottom;
  for (std::size_t p = 0; p < panels.size(); ++p) {
    const int top = static_cast<int>(p) * kPanelHeight + kMarginTop, left = kMarginLeft;
    const int bottom = top + plotH, right = left + plotW;
    // Frame, and a tick with its hour about every tenth of the way.
    cv.Line(left, bottom, right, bottom, 0x404040);
    cv.Line(left, top, left, bottom, 0x404040);
    // A power of ten, not below 0.1, doubled when it would give more than 12 ticks. For 30 hours:
    // 30 / 5 = 6 gives a step of 1, and 30 ticks are too many, so one stands every 2 hours.
    const double step = std::max(0.1, std::pow(10.0, std::floor(std::log10(tMax / 5.0))));
    const double tick = tMax / step > 12 ? step * 2 : step;
    // The small allowance keeps the last tick when the added steps land just past tMax.
    for (double t = 0; t <= tMax + 1e-9; t += tick) {
      const double x = left + plotW * t / tMax;
      cv.Line(x, bottom, x, bottom + 6, 0x404040);
      for (int y = top; y < bottom; y += 6) cv.Put(static_cast<int>(x), y, 0xdddddd);
      char buf[32];
      std::snprintf(buf, sizeof buf, tick < 1 ? "%.1f" : "%.0f", t);
      cv.Text(static_cast<int>(x) - 6, bottom + 12, buf, 0x404040, 3);
    }
    int label = 0;
    for (const PlotSeries& s : panels[p].series) {
      double vMax = 0;
      for (double v : s.values) vMax = std::max(vMax, v);
      // A series with nothing above zero gets the scale 1, which avoids dividing by zero; zeros
      // then lie on the bottom axis.
      if (vMax <= 0) vMax = 1;
      cv.Text(left + 10 + label * 150, top - 22, Short(vMax), s.colour, 3);
      ++label;
      // Stops at the shorter of values and hours. A single point draws no line.
      for (std::size_t i = 1; i < s.values.size() && i < hours.size(); ++i) {
        const double x0 = left + plotW * hours[i - 1] / tMax, x1 = left + plotW * hours[i] / tMax;
        const double y0 = bottom - plotH * s.values[i - 1] / vMax, y1 = bottom - plotH * s.values[i] / vMax;
        cv.Line(x0, y0, x1, y1, s.colour, 2);
      }
    }
  }
  return WritePngRgb(path, cv.w, cv.h, cv.px, false, error);
}
