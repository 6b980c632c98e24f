// A quick first reading of an audit line for its `appId` and `at`, for the lines the worker
// usually writes. It decides only lines it has checked to be whole JSON objects of a shape it
// knows; any other line is left to the full reader (AppUseReader), which decides every line.
#pragma once

#include <string_view>

#include "audit/app_use.hpp"

namespace kelo::audit {

enum class QuickOutcome {
  app_use,     // a JSON object with `appId` and `at` both strings
  no_app_use,  // a JSON object in which one of them is missing or null
  undecided,   // anything else: escapes in a name or in those two values, another kind of value
               // for them, an exponent, a surrogate escape, control or ill-formed bytes,
               // nesting past 64 levels, and every line that is not JSON at all
};

struct QuickRead {
  QuickOutcome outcome = QuickOutcome::undecided;
  AppUse use;  // views `line`; set for app_use only
};

QuickRead quick_read_app_use(std::string_view line);

}  // namespace kelo::audit
