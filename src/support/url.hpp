// Web addresses parsed and written the way browsers do (the WHATWG URL Standard): special and
// other schemes, opaque paths, IPv4, IPv6 and internationalised hosts, percent-encoding and
// path normalisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::url {

class Url {
 public:
  std::string scheme;  // lower case, without the ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialized; empty for a file URL on this machine
  std::optional<std::uint16_t> port;  // never the scheme's default port
  // An address like "mailto:x" has one opaque path text; the others have segments.
  bool opaque_path = false;
  std::string opaque;
  std::vector<std::string> segments;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // http, https, ws, wss, ftp and file.
  bool special() const;

  // The whole address as text.
  std::string href() const;

  // The parts as browsers name them: "https:", "host:8080", "host", "8080", "/a/b", "?q",
  // "#f"; an empty query or fragment reads as "".
  std::string protocol() const;
  std::string host_text() const;
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  // "scheme://host[:port]" for http, https, ws, wss and ftp, the inner address's for blob,
  // else "null".
  std::string origin() const;
};

// Parses `input` (UTF-8; ill-formed bytes count as U+FFFD), relative to `base` when given.
// Nothing when the text is not a valid address.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace kelo::url
