// The rules file on disk: what is read, what is refused, and how it is written back.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <filesystem>

#include "common/temp_folder.hpp"
#include "platform/process_id.hpp"
#include "platform/system_error.hpp"
#include "policy/policy_change.hpp"
#include "policy/rules_file.hpp"
#include "system_folder.hpp"

namespace kelo::policy {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;

// The system's errors when a folder stands where a file is read or written, and when a file
// stands where a folder would be made.
#ifdef _WIN32
const std::string folder_in_the_way = platform::system_text(ERROR_ACCESS_DENIED);
// std::filesystem reports this one as a C library error, not a Windows one.
const std::string file_in_the_way = "Not a directory";
#else
const std::string folder_in_the_way = platform::system_text(EISDIR);
const std::string file_in_the_way = platform::system_text(ENOTDIR);
#endif

// Reads, changes and saves the rules at `file` the way a change does.
std::expected<void, std::string> change_file(const fs::path& file, const Change& change) {
  // Each change reads the file anew and edits the rules in memory only. A refusal from reading or
  // from the change returns before save_rules is called, which is why the tests below can expect
  // an untouched file.
  auto rules = read_rules(file);
  if (!rules) return std::unexpected(rules.error());
  if (auto applied = apply_change(*rules, change); !applied) return applied;
  return save_rules(file, *rules);
}

TEST(RulesFile, WritesKeysInByteOrderAndKeepsUnknownKeysExactly) {
  TempFolder folder;
  const auto file = folder / "policy.json";
  write_file(file, R"({"roots":["/a"],"zeta":{"b":[1,{"y":null,"x":"\u00e9"}],"a":true},
    "Extra":"kept","allowTools":["Read"],"maxConcurrency":2})");
  // Five changes mean five full rounds of reading and saving, and the unknown keys have to survive
  // each one.
  ASSERT_TRUE(change_file(file, ToolsChange{{"Bash"}, ToolList::ask}));
  ASSERT_TRUE(change_file(file, BrowserChange{false}));
  const auto root = test::system_folder("/srv/w");
  ASSERT_TRUE(change_file(file, RootChange{root}));
  ASSERT_TRUE(change_file(file, DefaultModelChange{"ollama", "llama3.1:8b"}));
  ASSERT_TRUE(change_file(file, PreferRuntimeChange{"ollama"}));
  // The root as JSON writes it (Windows' backslashes escaped) where ROOT stands.
  std::string expected = R"({
  "Extra": "kept",
  "allowTools": [
    "Read"
  ],
  "approver": "desktop",
  "askTools": [
    "Bash"
  ],
  "browser": false,
  "defaultCwd": ROOT,
  "defaultModels": {
    "ollama": "llama3.1:8b"
  },
  "denyTools": [],
  "maxConcurrency": 2,
  "permissionMode": "ask",
  "preferRuntime": "ollama",
  "roots": [
    ROOT
  ],
  "zeta": {
    "a": true,
    "b": [
      1,
      {
        "x": "é",
        "y": null
      }
    ]
  }
})";
  // dump() brings its own quotes, so ROOT stands without them above. The search starts from the
  // front after each replacement and ends only because the root's own text does not contain ROOT.
  for (auto at = expected.find("ROOT"); at != expected.npos; at = expected.find("ROOT")) {
    expected.replace(at, 4, Json(root).dump());
  }
  EXPECT_EQ(read_file(file), expected);
}

TEST(RulesFile, StartsFromAnEmptyObjectWhenThereIsNothingToKeep) {
  // Text that is blank, or valid JSON of another type, counts as empty rules and is overwritten.
  // Broken JSON such as "{" is refused instead, as a later test shows.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "array"}, {"  \n\t ", "white space"}, {"\"text\"", "string"}, {"", "empty"}};
  for (const auto& [content, what] : cases) {
    SCOPED_TRACE(what);
    TempFolder folder;
    const auto file = folder / "policy.json";
    write_file(file, content);
    ASSERT_TRUE(change_file(file, ConcurrencyChange{3}));
    EXPECT_EQ(read_file(file), "{\n  \"maxConcurrency\": 3\n}");
  }
}

TEST(RulesFile, CreatesTheFolderWhenThereIsNoFileYet) {
  TempFolder folder;
  // Neither "home" nor "nested" exists yet. Reading the missing file gives empty rules instead of
  // an error, and saving makes both folders.
  const auto file = folder / "home" / "nested" / "policy.json";
  ASSERT_TRUE(change_file(file, BrowserChange{true}));
  EXPECT_EQ(
      read_file(file),
      "{\n  \"approver\": \"desktop\",\n  \"browser\": true,\n  \"permissionMode\": \"ask\"\n}");
  EXPECT_FALSE(fs::exists(temporary_rules_path(file)));
}

TEST(RulesFile, RefusesAFileItCannotEditSafelyAndLeavesItAlone) {
  // A number no double holds is kept as written rather than read as anything else.
  const std::string_view cases[] = {"{", "{\"a\":1} x", "{\"a\":\"\xff\"}", "\xef\xbb\xbf{}x\xff",
                                    "{\"maxConcurrency\":1E400}"};
  for (const auto content : cases) {
    SCOPED_TRACE(content);
    TempFolder folder;
    const auto file = folder / "policy.json";
    write_file(file, content);
    // A concurrency of 3 is an acceptable change, so the refusal can only come from reading the
    // file.
    const auto refused = change_file(file, ConcurrencyChange{3});
    ASSERT_FALSE(refused);
    EXPECT_EQ(read_file(file), content);
  }
  TempFolder folder;
  const auto file = folder / "policy.json";
  // The text ends after its first character, so the parser reports the end of input at column 2.
  write_file(file, "{");
  EXPECT_EQ(change_file(file, ConcurrencyChange{3}).error(),
            "The rules file at " + file.string() +
                " isn't valid JSON, so it can't be edited safely: parse error at line 1, column 2: "
                "syntax error while parsing object key - unexpected end of input; expected string "
                "literal");
  // Text that is not UTF-8 gets a sentence of its own and is not reported as a JSON error.
  write_file(file, "{\"a\":\"\xff\"}");
  EXPECT_EQ(change_file(file, ConcurrencyChange{3}).error(),
            "Couldn't read the rules at " + file.string() + ": it isn't UTF-8 text.");
  // The brackets balance, so the grammar allows this text; the depth alone refuses it. A recursive
  // reader without such a limit could run out of stack.
  write_file(file, std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(change_file(file, ConcurrencyChange{3}).error(),
            "The rules file at " + file.string() +
                " isn't valid JSON, so it can't be edited safely: recursion limit exceeded");
  // Well-formed JSON again, but a double ends near 1.8E308. The number is found inside an array
  // under a key, and the message quotes it as written.
  write_file(file, "{\"a\":[-32E677]}");
  EXPECT_EQ(
      change_file(file, ConcurrencyChange{3}).error(),
      "The rules file at " + file.string() +
          " isn't valid JSON, so it can't be edited safely: number overflow parsing '-32E677'");
}

TEST(RulesFile, RefusesAFileThatExistsButCannotBeRead) {
  TempFolder folder;
  const auto file = folder / "policy.json";
  // This makes policy.json itself a folder with something in it. If a failed read were treated
  // like a missing file, the change would go on from empty rules.
  fs::create_directories(file / "inside");
  const auto refused = change_file(file, ConcurrencyChange{3});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Couldn't read the rules at " + file.string() + ": " + folder_in_the_way);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST(RulesFile, SaveFailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
  TempFolder folder;
  const auto rules = Json({{"maxConcurrency", 3}});

  // The rename cannot replace a folder.
  const auto folder_target = folder / "taken" / "policy.json";
  fs::create_directories(folder_target / "inside");
  const auto renamed = save_rules(folder_target, rules);
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().starts_with("Couldn't save the rules: ")) << renamed.error();
  EXPECT_FALSE(fs::exists(temporary_rules_path(folder_target)));
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

  // The temporary file cannot be written.
  const auto blocked = folder / "blocked" / "policy.json";
  write_file(blocked, "{\"old\":true}");
  // Blocks the save by putting a folder at the very path it will write to. This works because
  // temporary_rules_path gives the same name for the same file throughout one process.
  fs::create_directories(temporary_rules_path(blocked));
  const auto written = save_rules(blocked, rules);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Couldn't write the rules: " + folder_in_the_way);
  // The old text survives because new rules go to the temporary file first and reach this path
  // only by the rename.
  EXPECT_EQ(read_file(blocked), "{\"old\":true}");

  // The folder cannot be made: a file stands where it would go.
  write_file(folder / "plain", "x");
  const auto made = save_rules(folder / "plain" / "sub" / "policy.json", rules);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(),
            "Couldn't create " + (folder / "plain" / "sub").string() + ": " + file_in_the_way);

  // A bare name has no folder part, so it is refused rather than saved in whatever folder the
  // process is running in.
  const auto bare = save_rules("policy.json", rules);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "That isn't a file this app can write.");
}

TEST(RulesFile, TheTemporaryFileIsNamedAfterTheRulesFileAndThisProcess) {
  // The process id keeps two processes that save the same rules from writing to one temporary
  // file. Only the last extension is replaced: for process 42, a.b.json becomes a.b.tmp42, and
  // "rules", which has none, becomes rules.tmp42.
  const auto pid = std::to_string(platform::current_process_id());
  EXPECT_EQ(temporary_rules_path("/h/.kelo/policy.json"), fs::path("/h/.kelo/policy.tmp" + pid));
  EXPECT_EQ(temporary_rules_path("/h/rules"), fs::path("/h/rules.tmp" + pid));
  EXPECT_EQ(temporary_rules_path("/h/a.b.json"), fs::path("/h/a.b.tmp" + pid));
}

}  // namespace
}  // namespace kelo::policy
