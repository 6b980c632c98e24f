// Links handed to the shell's default verb on Windows: a scheme registered for this user, whose
// handler writes down what it was given, receives the link whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "common/eventually.hpp"
#include "common/temp_folder.hpp"
#include "common/wine.hpp"
#include "platform/default_handler.hpp"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

// A link scheme of this test's own, registered under this user's classes while it runs (under
// Wine, whose shell reads the machine's classes alone, under those).
class TestScheme {
 public:
  explicit TestScheme(const fs::path& record)
      : name_(L"kelo-test-" + std::to_wstring(std::random_device{}())) {
    const std::wstring key = L"Software\\Classes\\" + name_;
    set(key, L"", L"URL:kelo test");
    set(key, L"URL Protocol", L"");
    // cmd writes the link it is given to the record, then a second file saying it is done.
    set(key + L"\\shell\\open\\command", L"",
        L"cmd.exe /C \">\"" + record.wstring() + L"\" echo %1&>\"" + record.wstring() +
            L".done\" echo done\"");
  }
  ~TestScheme() { ::RegDeleteTreeW(root(), (L"Software\\Classes\\" + name_).c_str()); }

  std::string name() const { return std::string(name_.begin(), name_.end()); }

 private:
  static HKEY root() { return kelo::test::under_wine() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
  static void set(const std::wstring& key, const wchar_t* value, const std::wstring& text) {
    ASSERT_EQ(::RegSetKeyValueW(root(), key.c_str(), *value ? value : nullptr, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  std::wstring name_;
};

TEST(DefaultHandlerOnWindows, TheSchemesHandlerReceivesTheLinkWhole) {
  test::TempFolder folder;
  const auto record = folder / "opened.txt";
  const TestScheme scheme(record);
  const std::string link = scheme.name() + "://host.example/a?b=c";
  const auto opened = open_with_default_handler(link);
  ASSERT_TRUE(opened) << opened.error();
  kelo::test::eventually([&] { return fs::exists(record.string() + ".done"); });
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(test::read_file(record), link + "\r\n");
}

TEST(DefaultHandlerOnWindows, ALinkNoHandlerTakesIsTheSystemsError) {
  const auto opened = open_with_default_handler("kelo-test-unregistered-scheme://nothing");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("(os error"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace kelo::platform
