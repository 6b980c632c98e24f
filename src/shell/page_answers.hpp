// How a request for a file of the panel's page is answered from the files embedded in the
// program: the file inflated, its content type and the headers of ui/scripts/page-answers.json
// (the content security policy first); a path that is not part of the page gets the empty
// "missing" answer with the same headers. Nothing is read from disk.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo::page {

struct Answer {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
  std::string body;
};

// `path` is the address's path after the origin, with or without its leading slash; a query or
// fragment is ignored, and the empty path is the entry.
Answer answer(std::string_view path);
// The answer for anything that is not part of the page.
Answer missing();

// The bytes gzip-compressed in `gzip_bytes`, or nothing when they are not a whole gzip stream.
bool inflate(std::string_view gzip_bytes, std::string& out);

}  // namespace kelo::page
