#include "worker/status_record.hpp"

#include "worker/status_fields.hpp"

namespace kelo::worker {

namespace {

// Each member's JSON value. Members of a class see one another whatever their order, so the
// record overload reaches the list and optional ones and they reach it back.
struct TreeWriter {
  static OrderedJson value(const std::string& text) { return OrderedJson(text); }
  static OrderedJson value(bool flag) { return OrderedJson(flag); }
  static OrderedJson value(std::uint32_t number) { return OrderedJson(number); }
  static OrderedJson value(std::uint64_t number) { return OrderedJson(number); }

  static OrderedJson value(const std::map<std::string, std::string>& names) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [name, text] : names) out[name] = text;
    return out;
  }

  template <class T>
  static OrderedJson value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : OrderedJson(nullptr);
  }

  template <class T>
  static OrderedJson value(const std::vector<T>& items) {
    auto out = OrderedJson::array();
    for (const auto& item : items) out.push_back(value(item));
    return out;
  }

  template <WalkedRecord T>
  static OrderedJson value(const T& record) {
    OrderedJson out = OrderedJson::object();
    each_field(record, [&out](std::string_view name, const auto& member) {
      out[std::string(name)] = value(member);
    });
    return out;
  }
};

}  // namespace

OrderedJson to_json(const Status& status) {
  return TreeWriter::value(status);
}

}  // namespace kelo::worker
