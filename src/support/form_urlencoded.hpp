// Query strings in the application/x-www-form-urlencoded form, as web pages send them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo::url {

using FormField = std::pair<std::string, std::string>;

// The name-value pairs of `input` in order: split at "&" (empty pieces skipped), then at the
// first "=", "+" read as a space, percent-escapes decoded, and the bytes read as UTF-8 with
// ill-formed sequences replaced by U+FFFD. Repeated names are all kept.
std::vector<FormField> parse_form_urlencoded(std::string_view input);

// The value of the first pair named `name`, if any.
const std::string* first_value(const std::vector<FormField>& fields, std::string_view name);

}  // namespace kelo::url
