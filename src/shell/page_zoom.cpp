#include "shell/page_zoom.hpp"

#include <array>

namespace kelo {

namespace {

constexpr std::array<double, 8> steps{0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};
constexpr double nearly = 0.001;

}  // namespace

double next_page_zoom(double current, int direction) {
  if (direction > 0) {
    for (const double step : steps) {
      if (step > current + nearly) return step;
    }
    return page_zoom_max;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (*step < current - nearly) return *step;
  }
  return page_zoom_min;
}

}  // namespace kelo
