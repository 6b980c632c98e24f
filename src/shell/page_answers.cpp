#include "shell/page_answers.hpp"

#include <zlib.h>

#include "shell/page_assets.hpp"
#include "support/log.hpp"

namespace kelo::page {

namespace {

Answer with_headers(Status status, std::string_view type, std::string body) {
  Answer out;
  out.status = status.code;
  out.reason = std::string(status.reason);
  out.headers.emplace_back("Content-Type", std::string(type));
  for (const auto& header : answer_headers()) {
    out.headers.emplace_back(std::string(header.name), std::string(header.value));
  }
  out.body = std::move(body);
  return out;
}

}  // namespace

bool inflate(std::string_view gzip_bytes, std::string& out) {
  z_stream stream{};
  // 16 + the window bits: a gzip wrapper, not zlib's own.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip_bytes.data()));
  stream.avail_in = static_cast<uInt>(gzip_bytes.size());
  out.clear();
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof(buffer) - stream.avail_out);
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole;
}

Answer answer(std::string_view path) {
  if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) {
    path = path.substr(0, end);
  }
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = entry();
  const Asset* asset = find_asset(path);
  std::string body;
  if (asset != nullptr && inflate(asset->gzip_bytes, body)) {
    return with_headers(found_status(), asset->mime_type, std::move(body));
  }
  if (asset != nullptr) log::kelo("page asset " + std::string(path) + " could not be inflated");
  return missing();
}

Answer missing() {
  return with_headers(missing_status(), missing_type(), {});
}

}  // namespace kelo::page
