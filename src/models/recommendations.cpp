/*
 * Holds the fixed table of recommended models and finds a row by its exact id. The rows last as
 * long as the program, so references, pointers and views into them can be kept; suggested_items
 * lists them in order and model_options takes a known size from them.
 */
#include "models/recommendations.hpp"

namespace kelo::models {

// The sizes are the runner library's own figures for each tag (4.9 GB and so on), in bytes.
const std::array<Recommendation, 6>& recommendations() {
  // `static` is what makes returning a reference valid.
  static constexpr std::array<Recommendation, 6> table{{
      {"llama3.1:8b", "llama3.1",
       "Handles most work and calls tools properly. The one to start with.", "General",
       "meta-llama/Llama-3.1-8B-Instruct", 4'900'000'000},
      {"qwen2.5-coder:7b", "qwen2.5-coder",
       "Better than a general model at code, and just as reliable at tools.", "Code",
       "Qwen/Qwen2.5-Coder-7B-Instruct", 4'700'000'000},
      {"qwen2.5-coder:3b", "qwen2.5-coder",
       "Small enough for anything. Expect it to narrate tool calls sometimes.", "Small",
       "Qwen/Qwen2.5-Coder-3B-Instruct", 1'900'000'000},
      {"qwen2.5-coder:32b", "qwen2.5-coder",
       "The same coding model, four times the size. Slower, and noticeably better.", "Code",
       "Qwen/Qwen2.5-Coder-32B-Instruct", 20'000'000'000},
      {"mistral-nemo:12b", "mistral-nemo",
       "Long context and dependable tool calls, at a size most laptops hold.", "General",
       "mistralai/Mistral-Nemo-Instruct-2407", 7'100'000'000},
      {"gemma3:12b", "gemma3", "Google's open model. Strong at prose, weaker at tools.", "General",
       "google/gemma-3-12b-it", 8'100'000'000},
  }};
  return table;
}

// The tag is part of the id: "llama3.1:8b" finds its row, while "llama3.1" gives null, which
// callers must check for.
const Recommendation* find_recommendation(std::string_view id) {
  for (const auto& row : recommendations()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace kelo::models
