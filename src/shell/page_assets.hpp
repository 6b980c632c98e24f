#pragma once

#include <string>
#include <string_view>

// The panel's page, embedded in the program at build time from the production build of ui/.
namespace kelo::page {

struct Asset {
  std::string_view path;        // relative to the page's root, no leading slash ("index.html")
  std::string_view mime_type;   // without parameters; every text asset is UTF-8
  std::string_view gzip_bytes;  // the file's bytes, gzip-compressed
};

// The asset at `path`, or nullptr. "index.html" is the entry.
const Asset* find_asset(std::string_view path);

}  // namespace kelo::page
