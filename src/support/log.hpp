// Diagnostics: one line each on standard error, "[kelo] …" for ours and "[worker] …" for the
// worker's own lines. Each line is written with a single call so lines never interleave. A
// program without a console (Kelo on Windows) also hands every line to a sink of its own, the
// log file.
#pragma once

#include <functional>
#include <string_view>

namespace kelo::log {

void kelo(std::string_view message);
void worker(std::string_view line);

// Every later line, with its prefix and without its line break, also goes to `sink` (called
// under a lock, one line at a time, in the order written); an empty sink stops that.
void also_write_to(std::function<void(std::string_view line)> sink);

}  // namespace kelo::log
