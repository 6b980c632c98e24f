// Start at login on Windows, in the real registry of this user: a value under the Run key named
// for the program, holding its quoted path, and the Startup settings' switch that turns it off.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <random>
#include <string>

#include "kelo/settings.hpp"
#include "platform/login_item.hpp"
#include "platform/paths.hpp"
#include "support/path_text.hpp"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* run_key = LR"(Software\Microsoft\Windows\CurrentVersion\Run)";
constexpr const wchar_t* approved_key =
    LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

std::wstring read_value(const wchar_t* key, const std::wstring& name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return L"(none)";
  }
  return value;
}

void write_value(const std::wstring& name, const std::wstring& text) {
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, run_key, name.c_str(), REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// The Startup settings' mark: twelve bytes whose first is odd when the person switched it off.
void mark_startup(const std::wstring& name, bool off) {
  const unsigned char data[12] = {static_cast<unsigned char>(off ? 3 : 2)};
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, approved_key, name.c_str(), REG_BINARY, data,
                              sizeof data),
            ERROR_SUCCESS);
}

// A registration of its own for each test, removed afterwards.
struct LoginItemOnWindows : ::testing::Test {
  std::wstring name = L"kelo-test-" + std::to_wstring(std::random_device{}());
  LoginItem item{fs::path(LR"(HKEY_CURRENT_USER\)") / run_key / name,
                 fs::path(LR"(C:\Program Files\Kelo\kelo.exe)")};

  ~LoginItemOnWindows() override {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, name.c_str());
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, approved_key, name.c_str());
  }
};

TEST_F(LoginItemOnWindows, ThisProgramsItemIsItsNameUnderTheRunKey) {
  const auto mine = this_login_item();
  ASSERT_TRUE(mine) << mine.error();
  EXPECT_EQ(mine->entry,
            fs::path(LR"(HKEY_CURRENT_USER\)") / run_key / path_from_utf8(settings::product_name));
  EXPECT_EQ(mine->program, running_executable());
}

TEST_F(LoginItemOnWindows, OnWritesTheQuotedProgramAndOffRemovesIt) {
  EXPECT_EQ(login_item_enabled(item), false);
  ASSERT_TRUE(enable_login_item(item));
  EXPECT_EQ(read_value(run_key, name), LR"("C:\Program Files\Kelo\kelo.exe")");
  EXPECT_EQ(login_item_enabled(item), true);
  ASSERT_TRUE(disable_login_item(item));
  EXPECT_EQ(read_value(run_key, name), L"(none)");
  EXPECT_EQ(login_item_enabled(item), false);
  // Off when already off is no failure.
  EXPECT_TRUE(disable_login_item(item));
}

TEST_F(LoginItemOnWindows, OnlyAnEntryStartingThisProgramAndNotSwitchedOffCounts) {
  struct Case {
    const char* what;
    std::wstring value;
    std::optional<bool> switched_off;
    bool on;
  };
  const Case cases[] = {
      {"this program", LR"("C:\Program Files\Kelo\kelo.exe")", std::nullopt, true},
      {"in another case", LR"("c:\program files\kelo\KELO.EXE")", std::nullopt, true},
      {"another program", LR"("C:\Program Files\Other\other.exe")", std::nullopt, false},
      {"with arguments", LR"("C:\Program Files\Kelo\kelo.exe" --hidden)", std::nullopt, false},
      {"switched off in the Startup settings", LR"("C:\Program Files\Kelo\kelo.exe")", true, false},
      {"switched back on there", LR"("C:\Program Files\Kelo\kelo.exe")", false, true},
  };
  for (const auto& c : cases) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, approved_key, name.c_str());
    write_value(name, c.value);
    if (c.switched_off) mark_startup(name, *c.switched_off);
    EXPECT_EQ(login_item_enabled(item), c.on) << c.what;
  }
}

TEST_F(LoginItemOnWindows, TurningItOnClearsTheStartupSettingsSwitch) {
  write_value(name, LR"("C:\Program Files\Kelo\kelo.exe")");
  mark_startup(name, true);
  ASSERT_EQ(login_item_enabled(item), false);
  ASSERT_TRUE(enable_login_item(item));
  EXPECT_EQ(login_item_enabled(item), true);
}

}  // namespace
}  // namespace kelo::platform
