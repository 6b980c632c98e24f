#pragma once

#include <span>
#include <string>
#include <string_view>

// The panel's page, embedded in the program at build time from the production build of ui/,
// with the answers it is served with (ui/scripts/page-answers.json).
namespace kelo::page {

struct Asset {
  std::string_view path;        // relative to the page's root, no leading slash ("index.html")
  std::string_view mime_type;   // without parameters; every text asset is UTF-8
  std::string_view gzip_bytes;  // the file's bytes, gzip-compressed
};

struct Header {
  std::string_view name;
  std::string_view value;
};

struct Status {
  int code = 0;
  std::string_view reason;
};

// The asset at `path`, or nullptr. "index.html" is the entry.
const Asset* find_asset(std::string_view path);

// The page's entry ("index.html").
std::string_view entry();
// The headers every answer carries besides its Content-Type: the content security policy first.
std::span<const Header> answer_headers();
// The status of an answer with a file, and of one for a path that is not part of the page.
Status found_status();
Status missing_status();
// The content type of the (empty) answer for a path that is not part of the page.
std::string_view missing_type();

}  // namespace kelo::page
