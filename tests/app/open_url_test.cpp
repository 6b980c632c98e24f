// open_url as the page calls it: only https without credentials reaches the desktop, in its
// normalised form, and the desktop's refusal is passed on.
#include <gtest/gtest.h>

#include "app/agent_commands.hpp"
#include "app/open_url_command.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"

namespace kelo {
namespace {

struct OpenCase {
  const char* text;
  Reply expected;
  const char* opened;  // what the desktop was asked to open, if anything
};

TEST(OpenUrl, OpensOnlyHttpsWithoutCredentialsInItsNormalisedForm) {
  const OpenCase cases[] = {
      {"  https://host.example/a b/  ", nullptr, "https://host.example/a%20b/"},
      {"HTTPS://HOST.Example/", nullptr, "https://host.example/"},
      {"https://host.example:443/x/../y?q=1 2#f", nullptr, "https://host.example/y?q=1%202#f"},
      {"\u3000https://b\u00FCcher.example/\u00A0", nullptr, "https://xn--bcher-kva.example/"},
      {"http://host.example/", std::unexpected("Only https links are opened from here."), nullptr},
      {"ftp://host.example/", std::unexpected("Only https links are opened from here."), nullptr},
      {"file:///C:/Windows/notepad.exe", std::unexpected("Only https links are opened from here."),
       nullptr},
      {"data:text/plain,hi", std::unexpected("Only https links are opened from here."), nullptr},
      {"mailto:someone", std::unexpected("Only https links are opened from here."), nullptr},
      {"http://u:p@host.example/", std::unexpected("Only https links are opened from here."),
       nullptr},
      {"https://user@host.example/",
       std::unexpected("That link carries credentials, so it was not opened."), nullptr},
      {"https://:secret@host.example/",
       std::unexpected("That link carries credentials, so it was not opened."), nullptr},
      {"host.example/path", std::unexpected("That is not a link."), nullptr},
      {"", std::unexpected("That is not a link."), nullptr},
      {"https://exa mple.com/", std::unexpected("That is not a link."), nullptr},
  };
  for (const auto& c : cases) {
    test::RecordingShell shell;
    Runtime runtime;
    CommandTable table{runtime};
    add_agent_commands(table, shell);
    EXPECT_EQ(test::call(table, "open_url", {{"url", c.text}}), c.expected) << c.text;
    const auto want = c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(shell.opened_urls(), want) << c.text;
  }
}

TEST(OpenUrl, ADesktopFailureIsPassedOn) {
  test::RecordingShell shell;
  shell.fail_open_with("no handler for https");
  EXPECT_EQ(open_url(shell, "https://host.example/"),
            std::unexpected("Couldn't open that link: no handler for https"));
}

}  // namespace
}  // namespace kelo
