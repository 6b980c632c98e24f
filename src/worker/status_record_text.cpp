// The status record as compact JSON text, written directly: every worker line publishes the
// whole record, so it is written without building a JSON tree first. The bytes are those of
// compact(to_json(status)).
#include "worker/compact_json_writer.hpp"
#include "worker/status_fields.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

namespace {

using namespace json_text;
using namespace std::string_view_literals;

// Appends each member's JSON text. Members of a class see one another whatever their order, so
// the record overload reaches the list and optional ones and they reach it back.
struct TextWriter {
  std::string& out;

  void value(const std::string& text) { append_string(out, text); }
  void value(bool flag) { append_bool(out, flag); }
  void value(std::uint64_t number) { append_number(out, number); }
  void value(std::uint32_t number) { append_number(out, std::uint64_t{number}); }

  void value(const std::map<std::string, std::string>& names) {
    out.push_back('{');
    bool first = true;
    for (const auto& [name, text] : names) {
      if (!first) out.push_back(',');
      first = false;
      append_string(out, name);
      out.push_back(':');
      append_string(out, text);
    }
    out.push_back('}');
  }

  template <class T>
  void value(const std::optional<T>& maybe) {
    if (maybe) {
      value(*maybe);
    } else {
      out.append("null"sv);
    }
  }

  template <class T>
  void value(const std::vector<T>& items) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out.push_back(',');
      value(items[i]);
    }
    out.push_back(']');
  }

  // `{"name":` for the first member, `,"name":` for the others, in one append: the record is
  // written for every worker line. Member names are short plain ASCII words, written as they are.
  void key(char opening, std::string_view name) {
    if (name.size() > longest_name) {
      out.push_back(opening);
      out.push_back('"');
      out.append(name);
      out.append("\":"sv);
      return;
    }
    char text[longest_name + 4];
    text[0] = opening;
    text[1] = '"';
    name.copy(text + 2, longest_name);
    text[name.size() + 2] = '"';
    text[name.size() + 3] = ':';
    out.append(text, name.size() + 4);
  }

  template <WalkedRecord T>
  void value(const T& record) {
    char opening = '{';
    each_field(record, [this, &opening](std::string_view name, const auto& member) {
      key(opening, name);
      opening = ',';
      value(member);
    });
    out.push_back('}');
  }

  static constexpr std::size_t longest_name = 32;
};

}  // namespace

std::string to_compact_json(const Status& status) {
  std::string out;
  out.reserve(2048);
  TextWriter{out}.value(status);
  return out;
}

}  // namespace kelo::worker
