/*
 * Turns a Markdown card into a JSON array of short plain-text entries. The bytes are decoded, a
 * leading block between "---" lines is dropped, and the rest is walked line by line. Headings and
 * list items become entries at once, while prose lines wait in `Extract` until something ends
 * their paragraph. Whatever ends a paragraph flushes the waiting lines before adding its own
 * entry, which keeps the entries in the card's order.
 */
#include "models/card_text.hpp"

#include <algorithm>
#include <vector>

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::models {

namespace {

constexpr std::size_t max_entries = 30;
// The three length limits count Unicode scalars, not bytes, because `add` cuts with
// `first_scalars`.
constexpr std::size_t head_limit = 120;
constexpr std::size_t item_limit = 400;
constexpr std::size_t text_limit = 600;

// Removes every image, "![" through the next ")", the leftmost first, until an "![" has no ")"
// after it. Done in one pass: what is already written never holds an "![".
std::string remove_images(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The "!" is looked for in the output, not the input, so an "![" that only forms once an image
    // is gone is caught too: "!![a](b)[c](d)" leaves nothing.
    if (text[i] == '[' && !out.empty() && out.back() == '!') {
      const auto close = text.find(')', i + 1);
      if (close == std::string_view::npos) break;
      out.pop_back();
      i = close + 1;
      continue;
    }
    out.push_back(text[i++]);
  }
  out.append(text.substr(i));
  return out;
}

// The characters of `text` joined by single spaces wherever white space runs.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (text::is_white_space(utf8::next_scalar(text, pos))) {
      // White space is only noted here and written ahead of the next visible character, so none is
      // left at either end.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.append(text.substr(start, pos - start));
  }
  return out;
}

// Three or more characters, all of "-", "*" or "=", in any mix; "--" is ordinary text.
bool is_rule_line(std::string_view t) {
  if (utf8::scalar_count(t) <= 2) return false;
  for (const char c : t) {
    if (c != '-' && c != '*' && c != '=') return false;
  }
  return true;
}

class Extract {
 public:
  void add(const char* kind, std::string_view text, std::size_t limit) {
    OrderedJson entry = OrderedJson::object();
    entry["kind"] = kind;
    entry["text"] = std::string(utf8::first_scalars(text, limit));
    entries_.push_back(std::move(entry));
  }

  // Joins the waiting lines into one "text" entry. With nothing waiting it adds nothing, so
  // calling it at every break is harmless.
  void flush() {
    std::string joined;
    for (const auto& piece : pending_) {
      if (!joined.empty()) joined.push_back(' ');
      joined += piece;
    }
    pending_.clear();
    const auto trimmed = text::trim(joined);
    if (!trimmed.empty()) add("text", trimmed, text_limit);
  }

  void append(std::string text) { pending_.push_back(std::move(text)); }
  std::size_t size() const { return entries_.size(); }

  OrderedJson finish() {
    // The last paragraph may have no blank line after it, so it is still waiting here.
    flush();
    OrderedJson out = OrderedJson::array();
    // The cap is enforced here because headings and list items can take the count past it. The
    // entries are moved out, so `finish` is for one call at the end.
    for (std::size_t i = 0; i < entries_.size() && i < max_entries; ++i) {
      out.push_back(std::move(entries_[i]));
    }
    return out;
  }

 private:
  std::vector<OrderedJson> entries_;
  std::vector<std::string> pending_;
};

}  // namespace

// Images go first, since their "[" would otherwise be read as a link. "**See** [docs](x)
// <b>now</b>" becomes "See docs now".
std::string clean_inline(std::string_view text) {
  const std::string source = remove_images(text);
  const std::string_view s(source);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '<') {
      const auto close = s.find('>', i + 1);
      // A "<" that is never closed drops the rest of the text: "a < b" gives "a".
      if (close == std::string_view::npos) break;
      i = close + 1;
    } else if (c == '#' || c == '*' || c == '_' || c == '`') {
      ++i;
    } else if (c == '[') {
      const auto close = s.find(']', i + 1);
      if (close == std::string_view::npos) {
        out.append(s.substr(i + 1));
        break;
      }
      // The label is copied as it stands, so emphasis marks inside it stay.
      out.append(s.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i < s.size() && s[i] == '(') {
        const auto end = s.find(')', i + 1);
        if (end == std::string_view::npos) break;
        i = end + 1;
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return collapse_white_space(out);
}

OrderedJson card_readme(std::string_view bytes) {
  const std::string decoded = utf8::decode_lenient(bytes);
  std::string_view body(decoded);
  if (body.starts_with("---")) {
    if (const auto end = body.find("\n---", 3); end != std::string_view::npos) {
      body.remove_prefix(end + 4);
    }
  }
  Extract extract;
  bool in_code = false;
  for (const auto raw : text::lines(body)) {
    const auto t = text::trim(raw);
    if (t.starts_with("```") || t.starts_with("~~~")) {
      extract.flush();
      in_code = !in_code;
    } else if (in_code) {
      continue;
    } else if (t.empty()) {
      extract.flush();
    } else if (is_rule_line(t)) {
      extract.flush();
    } else if (t.starts_with('#')) {
      extract.flush();
      // For a line of nothing but "#" the search finds no end; `min` turns that into the line's
      // length, and the empty heading is skipped.
      const auto marks = std::min(t.find_first_not_of('#'), t.size());
      const auto heading = clean_inline(text::trim(t.substr(marks)));
      if (!heading.empty()) extract.add("head", heading, head_limit);
    } else if (t.size() > 1 &&
               (t.starts_with("- ") || t.starts_with("* ") || t.starts_with("+ "))) {
      extract.flush();
      const auto item = clean_inline(t.substr(2));
      if (!item.empty()) extract.add("item", item, item_limit);
    } else {
      auto cleaned = clean_inline(t);
      if (!cleaned.empty()) extract.append(std::move(cleaned));
      // With 30 entries already there, a later paragraph could not be kept, so reading stops.
      if (extract.size() >= max_entries) break;
    }
  }
  return extract.finish();
}

}  // namespace kelo::models
