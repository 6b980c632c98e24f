/*
 * Turns text into a Url and writes a Url back out as text, resolving relative input against an
 * optional base. parse cleans the input with prepare and gives it to a Parser, whose run feeds
 * step one code point at a time and then an end marker. The states of step gather text in buffer_,
 * store finished parts in url_, percent-encoded where needed, and choose the next state; moving
 * pointer_ back shows that state the same code point again. The Url members at the end only join
 * the stored parts and encode nothing themselves.
 */
#include "support/url.hpp"

#include <utility>

#include "support/url_host.hpp"
#include "support/url_percent_encoding.hpp"
#include "support/utf8.hpp"

namespace kelo::url {

namespace {

// Above the last Unicode code point, 0x10FFFF, so the end of input cannot be mistaken for a
// character.
constexpr char32_t eof = 0xFFFFFFFF;

// Schemes that get their own rules in the parser: a backslash counts as a slash, and a port equal
// to the default is dropped. "file" has no default port, so no number matches it.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr SpecialScheme special_schemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

// Compares exactly, so `scheme` must be in lower case already; the parser lowers it while reading.
// Returns null for any other scheme.
const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : special_schemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

bool is_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
char32_t to_lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  for (const char32_t c : code_points) utf8::append(out, c);
  return out;
}

// Two code points: an ASCII letter and ":" or "|".
bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
// The letter pair must end the text or be followed by a delimiter: "C:" and "C|/x" count, "C:x"
// does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Only `s` is lowered, so `lower` must be given in lower case. This lets "%2E" match "%2e" in the
// dot checks below.
bool equals_lower(std::u32string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (to_lower(s[i]) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}
bool is_single_dot(std::u32string_view s) {
  return equals_lower(s, ".") || equals_lower(s, "%2e");
}
bool is_double_dot(std::u32string_view s) {
  return equals_lower(s, "..") || equals_lower(s, ".%2e") || equals_lower(s, "%2e.") ||
         equals_lower(s, "%2e%2e");
}

// The input as code points, without leading and trailing C0 controls and spaces and without
// any tab or line break.
std::u32string prepare(std::string_view input) {
  const auto text = utf8::decode_lenient(input);
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) points.push_back(utf8::next_scalar(text, pos));
  std::size_t start = 0, end = points.size();
  while (start < end && points[start] <= 0x20) ++start;
  while (end > start && points[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) {
    const char32_t c = points[i];
    // Spaces inside the text stay, but a line break or tab vanishes wherever it stands: "ht\ntps:"
    // reads as "https:".
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Good for one run, which moves the result out. The base is borrowed and may be null; it must
// outlive the run.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {}

  std::optional<Url> run();

 private:
  char32_t at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size()) ? input_[i] : eof;
  }
  // The code points from the current one on.
  std::u32string_view from_pointer() const {
    const std::u32string_view all(input_);
    return std::cmp_less(pointer_, all.size()) ? all.substr(static_cast<std::size_t>(pointer_))
                                               : std::u32string_view();
  }
  bool special() const { return find_special(url_.scheme) != nullptr; }
  void shorten_path() {
    auto& path = url_.segments;
    if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }
  // Moves the pointer back one so the main loop's increment visits the same code point again.
  void reconsume() { --pointer_; }

  bool step(char32_t c);

  std::u32string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  // Text of the part being read. A state that finishes a part empties it before the next begins,
  // except when file_host hands a drive letter on to the path.
  std::u32string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Signed so that starting over (pointer -1) and moving back past the start are expressible.
  std::ptrdiff_t pointer_ = 0;
};

std::optional<Url> Parser::run() {
  // Each run may move the pointer back to look at a code point (or the end) again.
  for (pointer_ = 0;; ++pointer_) {
    if (!step(at(pointer_))) return std::nullopt;
    // Tested after the step, so the end marker is handled too. A state that reconsumes the end
    // leaves the pointer below the size, and the loop goes round once more; the signed comparison
    // keeps this true for empty input, where the pointer becomes -1.
    if (!std::cmp_less(pointer_, input_.size())) break;
  }
  return std::move(url_);
}

// Handles one code point (or the end of input) in the current state; false means failure.
bool Parser::step(char32_t c) {
  switch (state_) {
    case State::scheme_start:
      if (is_alpha(c)) {
        buffer_.push_back(to_lower(c));
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        reconsume();
      }
      return true;

    case State::scheme:
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(to_lower(c));
      } else if (c == ':') {
        url_.scheme = to_utf8(buffer_);
        buffer_.clear();
        if (url_.scheme == "file") {
          state_ = State::file;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
          state_ = State::special_relative_or_authority;
        } else if (special()) {
          state_ = State::special_authority_slashes;
        } else if (at(pointer_ + 1) == '/') {
          state_ = State::path_or_authority;
          ++pointer_;
        } else {
          url_.opaque_path = true;
          state_ = State::opaque_path;
        }
      } else {
        // What was read is no scheme after all, as with "abc/d". Reading starts over from the
        // first code point, since the loop raises -1 to 0.
        buffer_.clear();
        state_ = State::no_scheme;
        pointer_ = -1;
      }
      return true;

    case State::no_scheme:
      // Relative text needs a base, and a base with an opaque path accepts only a fragment: "#b"
      // against "mailto:a" gives "mailto:a#b".
      if (!base_ || (base_->opaque_path && c != '#')) return false;
      if (base_->opaque_path && c == '#') {
        url_.scheme = base_->scheme;
        url_.opaque_path = true;
        url_.opaque = base_->opaque;
        url_.query = base_->query;
        url_.fragment = "";
        state_ = State::fragment;
      } else if (base_->scheme != "file") {
        state_ = State::relative;
        reconsume();
      } else {
        state_ = State::file;
        reconsume();
      }
      return true;

    case State::special_relative_or_authority:
      if (c == '/' && at(pointer_ + 1) == '/') {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::relative;
        reconsume();
      }
      return true;

    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        reconsume();
      }
      return true;

    case State::relative:
      // The states that lead here have made sure of a base. The scheme is copied first because
      // special() reads it on the next line.
      url_.scheme = base_->scheme;
      if (c == '/' || (special() && c == '\\')) {
        state_ = State::relative_slash;
      } else {
        // Starts from the whole base except its fragment, then replaces what the text gives. Empty
        // text keeps path and query, "?x" changes the query alone, and "c" against path "/a/b"
        // drops "b" and gives "/a/c".
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
        url_.segments = base_->segments;
        url_.query = base_->query;
        if (c == '?') {
          url_.query = "";
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        } else if (c != eof) {
          url_.query.reset();
          shorten_path();
          state_ = State::path;
          reconsume();
        }
      }
      return true;

    case State::relative_slash:
      if (special() && (c == '/' || c == '\\')) {
        state_ = State::special_authority_ignore_slashes;
      } else if (c == '/') {
        state_ = State::authority;
      } else {
        // One slash keeps the base's authority but not its path: the segments stay empty and the
        // path is read afresh.
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
        state_ = State::path;
        reconsume();
      }
      return true;

    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      if (c == '/' && at(pointer_ + 1) == '/') {
        ++pointer_;
      } else {
        reconsume();
      }
      return true;

    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        reconsume();
      }
      return true;

    case State::authority:
      if (c == '@') {
        // An earlier "@" turned out to belong to the credentials. For "a@b@h" the second "@" makes
        // the buffer "%40b", which is added to the username "a".
        if (at_sign_seen_) buffer_.insert(0, U"%40");
        at_sign_seen_ = true;
        for (const char32_t point : buffer_) {
          // The first ":" separates username from password and is dropped; later ones are part of
          // the password. The flag outlasts this loop, so text before a further "@" still goes to
          // the password.
          if (point == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_percent_encoded(password_token_seen_ ? url_.password : url_.username, point,
                                 EncodeSet::userinfo);
        }
        buffer_.clear();
      } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (at_sign_seen_ && buffer_.empty()) return false;
        // Goes back to read the gathered text again as host and port. With "h.co" in the buffer
        // the pointer moves back 5 and the loop adds 1, landing on "h". The buffer was emptied at
        // each "@", so credentials are not read twice.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::host:
      // Inside brackets a colon belongs to the address, so "[::1]:80" splits only at the colon
      // after "]".
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return false;
        auto host = parse_host(buffer_, !special());
        if (!host) return false;
        url_.host = std::move(host);
        buffer_.clear();
        state_ = State::port;
      } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        reconsume();
        if (special() && buffer_.empty()) return false;
        auto host = parse_host(buffer_, !special());
        if (!host) return false;
        url_.host = std::move(host);
        buffer_.clear();
        state_ = State::path_start;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_.push_back(c);
      }
      return true;

    case State::port:
      if (is_digit(c)) {
        buffer_.push_back(c);
      } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (!buffer_.empty()) {
          std::uint32_t port = 0;
          for (const char32_t digit : buffer_) {
            port = port * 10 + (digit - '0');
            // Checked after each digit, so the sum stays far below the 32-bit limit however many
            // digits come. Leading zeros do no harm: "00080" is 80.
            if (port > 65535) return false;
          }
          const auto* scheme = find_special(url_.scheme);
          if (scheme && scheme->default_port == port) {
            url_.port.reset();
          } else {
            url_.port = static_cast<std::uint16_t>(port);
          }
          buffer_.clear();
        }
        state_ = State::path_start;
        reconsume();
      } else {
        return false;
      }
      return true;

    case State::file:
      url_.scheme = "file";
      url_.host = "";
      if (c == '/' || c == '\\') {
        state_ = State::file_slash;
      } else if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        url_.segments = base_->segments;
        url_.query = base_->query;
        if (c == '?') {
          url_.query = "";
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        } else if (c != eof) {
          url_.query.reset();
          // Text that starts with a drive letter replaces the base's whole path; other text
          // replaces just its last segment.
          if (!starts_with_windows_drive_letter(from_pointer())) {
            shorten_path();
          } else {
            url_.segments.clear();
          }
          state_ = State::path;
          reconsume();
        }
      } else {
        state_ = State::path;
        reconsume();
      }
      return true;

    case State::file_slash:
      if (c == '/' || c == '\\') {
        state_ = State::file_host;
      } else {
        if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          if (!starts_with_windows_drive_letter(from_pointer()) && !base_->segments.empty() &&
              is_normalized_windows_drive_letter(base_->segments[0])) {
            url_.segments.push_back(base_->segments[0]);
          }
        }
        state_ = State::path;
        reconsume();
      }
      return true;

    case State::file_host:
      if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
        reconsume();
        if (is_windows_drive_letter(buffer_)) {
          // The buffer is kept: it becomes the path's first segment.
          state_ = State::path;
        } else if (buffer_.empty()) {
          url_.host = "";
          state_ = State::path_start;
        } else {
          auto host = parse_host(buffer_, false);
          if (!host) return false;
          if (*host == "localhost") host = "";
          url_.host = std::move(host);
          buffer_.clear();
          state_ = State::path_start;
        }
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::path_start:
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') reconsume();
      } else if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != eof) {
        state_ = State::path;
        if (c != '/') reconsume();
      }
      return true;

    case State::path: {
      const bool slash = c == '/' || (special() && c == '\\');
      if (c == eof || slash || c == '?' || c == '#') {
        if (is_double_dot(buffer_)) {
          shorten_path();
          // With no slash after the dots, an empty segment keeps the closing slash: "/a/b/.."
          // gives "/a/", while in "/a/../b" the next segment follows by itself.
          if (!slash) url_.segments.emplace_back();
        } else if (is_single_dot(buffer_) && !slash) {
          url_.segments.emplace_back();
        } else if (!is_single_dot(buffer_)) {
          // Only the first segment of a file path is taken for a drive, and "C|" is stored as "C:"
          // so that later checks need to know one form.
          if (url_.scheme == "file" && url_.segments.empty() && is_windows_drive_letter(buffer_)) {
            buffer_[1] = ':';
          }
          std::string segment;
          for (const char32_t point : buffer_) {
            append_percent_encoded(segment, point, EncodeSet::path);
          }
          url_.segments.push_back(std::move(segment));
        }
        buffer_.clear();
        if (c == '?') {
          url_.query = "";
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        }
      } else {
        buffer_.push_back(c);
      }
      return true;
    }

    case State::opaque_path:
      if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c == ' ') {
        const char32_t next = at(pointer_ + 1);
        // Only the space right before "?" or "#" is encoded: "x:a  ?q" keeps its first space and
        // turns the second into "%20". Spaces at the end of the input were already trimmed.
        url_.opaque += next == '?' || next == '#' ? "%20" : " ";
      } else if (c != eof) {
        append_percent_encoded(url_.opaque, c, EncodeSet::c0_control);
      }
      return true;

    case State::query:
      if (c == '#' || c == eof) {
        const auto set = special() ? EncodeSet::special_query : EncodeSet::query;
        // Each move into this state first sets the query to "", so the optional holds a value
        // here; the fragment state relies on the same rule.
        for (const char32_t point : buffer_) append_percent_encoded(*url_.query, point, set);
        buffer_.clear();
        if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        }
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::fragment:
      if (c != eof) append_percent_encoded(*url_.fragment, c, EncodeSet::fragment);
      return true;
  }
  return false;
}

}  // namespace

bool Url::special() const {
  return find_special(scheme) != nullptr;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host_text();
  } else if (!opaque_path && segments.size() > 1 && segments[0].empty()) {
    // Without a host, a path that starts with an empty segment would print as "//b" and be read
    // back as a host. The "/." prevents this: segments "" and "b" under scheme x give "x:/.//b".
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::protocol() const {
  return scheme + ":";
}

std::string Url::host_text() const {
  if (!host) return "";
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const {
  return host.value_or("");
}

std::string Url::port_text() const {
  return port ? std::to_string(*port) : "";
}

std::string Url::pathname() const {
  if (opaque_path) return opaque;
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out;
}

std::string Url::search() const {
  return query && !query->empty() ? "?" + *query : "";
}

std::string Url::hash() const {
  return fragment && !fragment->empty() ? "#" + *fragment : "";
}

std::string Url::origin() const {
  if (scheme == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return scheme + "://" + host_text();
  }
  return "null";
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  return Parser(prepare(input), base).run();
}

}  // namespace kelo::url
