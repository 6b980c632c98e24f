// Diagnostics: one line each on standard error, "[kelo] …" for ours and "[worker] …" for the
// worker's own lines. Each line is written with a single call so lines never interleave.
#pragma once

#include <string_view>

namespace kelo::log {

void kelo(std::string_view message);
void worker(std::string_view line);

}  // namespace kelo::log
