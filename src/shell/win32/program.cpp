#include "shell/win32/program.hpp"

#include <objbase.h>
#include <shellapi.h>

#include <future>
#include <memory>

#include "app/core.hpp"
#include "approver/approval_server.hpp"
#include "kelo/settings.hpp"
#include "platform/local_endpoint.hpp"
#include "platform/paths.hpp"
#include "platform/private_folder.hpp"
#include "platform/wide_text_windows.hpp"
#include "shell/win32/link_scheme.hpp"
#include "shell/win32/single_instance.hpp"
#include "support/command_table.hpp"
#include "support/log.hpp"
#include "support/log_file.hpp"
#include "support/path_text.hpp"
#include "support/runtime.hpp"
#include "update/update_task.hpp"
#include "worker/home.hpp"

namespace kelo::win32 {

std::vector<std::string> launch_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** given = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int at = 1; at < count; ++at) arguments.push_back(platform::narrow(given[at]));
    ::LocalFree(given);
  }
  return arguments;
}

namespace fs = std::filesystem;

namespace {

// %LOCALAPPDATA%\Kelo: this user's own, closed to everyone else. The error is a sentence.
std::expected<fs::path, std::string> private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const auto owner = platform::close_own_folder(folder);
  if (!owner) return std::unexpected("could not close " + utf8_of(folder) + ": " + owner.error());
  if (*owner != platform::FolderOwner::this_user) {
    return std::unexpected(utf8_of(folder) + " is not a folder of this user's own");
  }
  return folder;
}

std::expected<fs::path, std::string> program_folder() {
  const auto local = platform::environment_text("LOCALAPPDATA");
  if (!local || local->empty()) return std::unexpected("LOCALAPPDATA is not set");
  return private_folder(path_from_utf8(*local) / path_from_utf8(settings::product_name));
}

bool approver_name_given() {
  return platform::environment_text("KELO_APPROVER_SOCKET").has_value();
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, ProgramParts parts) {
  // 1. Single instance: a later launch hands its arguments to the running one and ends.
  const auto folder = program_folder();
  if (!folder) {
    log::kelo(folder.error());
    return 1;
  }
  auto instance = SingleInstance::claim(*folder);
  if (!instance) {
    log::kelo(instance.error());
    return 1;
  }
  if (*instance == nullptr) {
    if (auto handed = SingleInstance::hand_over(*folder, arguments); !handed) {
      log::kelo(handed.error());
      return 1;
    }
    return 0;
  }

  // The program has no console: its lines are kept in a file too (the first instance's alone,
  // so two never turn the same file over).
  std::unique_ptr<LogFile> log_file;
  if (const auto logs = private_folder(*folder / "logs"); logs) {
    if (auto opened = LogFile::open(*logs / "kelo.log")) {
      log_file = std::make_unique<LogFile>(std::move(*opened));
      log::also_write_to([file = log_file.get()](std::string_view line) { file->write(line); });
    } else {
      log::kelo(opened.error());
    }
  } else {
    log::kelo(logs.error());
  }
  struct StopLogging {
    ~StopLogging() { log::also_write_to({}); }
  } stop_logging;

  // The window follows each monitor's scale (the manifest says so too), and COM serves the
  // page, the dialogs and the icons single-threaded on this, the UI thread.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct EndCom {
    bool started;
    ~EndCom() {
      if (started) ::CoUninitialize();
    }
  } end_com{SUCCEEDED(com)};

  // 2. The Kelo home holds the worker's credentials: it is this user's alone before anything
  // starts, or nothing starts.
  if (auto home = worker::make_home_private(); !home) {
    log::kelo(home.error());
    return 1;
  }

  // The approval pipe's name, chosen before any thread runs; the worker inherits it.
  const bool approver_named_outside = approver_name_given();
  platform::settle_approver_endpoint();

  // `kelo:` links reach this program, whichever copy of it runs now.
  if (auto registered = register_link_scheme(platform::running_executable()); !registered) {
    log::kelo("kelo: links are not registered: " + registered.error());
  }

  Runtime runtime;
  CommandTable commands(runtime);

  // The desktop shell: the panel with its page; the tray follows once the loop runs.
  Win32ShellOptions options;
  options.commands = &commands;
  options.user_data_folder = *folder / path_from_utf8(settings::app_identifier) / "webview";
  std::error_code made_folder;
  fs::create_directories(options.user_data_folder, made_folder);
  options.before_restart = [&instance] { (*instance)->release(); };
  if (!approver_named_outside) options.chosen_variables = {L"KELO_APPROVER_SOCKET"};
  Win32Shell shell(std::move(options));
  bool page_made = false;
  std::optional<PageHostFailure> page_failure;
  shell.make_page(parts.make_page, [&](std::optional<PageHostFailure> failure) {
    page_failure = std::move(failure);
    page_made = true;
  });
  if (!shell.run_until([&] { return page_made; })) return 0;
  if (page_failure) return report_build_failure(*page_failure);

  // The application state, the subsystems that serve it and the command table.
  const auto core = assemble_core(commands, runtime, shell, platform::resource_folder());
  auto& links = core->links;

  // Set-up, in its fixed order; nothing here waits for the tasks it starts.
  // 1. The approval endpoint; the worker starts only once it listens, so the worker never asks
  // a name nobody serves (which anyone could then take).
  auto* supervisor = &core->supervisor;
  runtime.spawn(approver::ApprovalServer(
                    runtime, core->state.approvals, shell, std::nullopt,
                    [&runtime, supervisor](std::expected<std::string, std::string> opened) {
                      if (opened) {
                        runtime.spawn(supervisor->launch());
                      } else {
                        log::kelo("the worker did not start: the approval pipe is not open");
                      }
                    })
                    .serve());
  // 2. Links: handed over by later launches (and by the system, which starts `kelo <link>`).
  if (auto listening = (*instance)->listen([&links](std::vector<std::string> handed) {
        links.handle(handed, LinkArrival::launch_arguments);
      });
      !listening) {
    log::kelo("later launches cannot reach this one: " + listening.error());
  }
  // 3. The update check.
  update::start_update_task(runtime, core->waiting_update, shell,
                            busy_for_update(core->state.approvals, core->pulls));

  // A link this very launch was given is handled once everything above is set up.
  if (!arguments.empty()) links.handle(arguments, LinkArrival::launch_arguments);

  shell.show_panel();
  log::kelo(std::string(settings::product_name) + " " + std::string(settings::version) +
            " started");
  shell.run();
  // "Quit": later launches find no one, and the background threads stop before the shell they
  // answer through goes away. The worker is left running; the next start ends it.
  (*instance)->release();
  runtime.stop();
  // Requests still waiting stay unanswered: the worker sees the program end.
  core->state.approvals->drop_all_after_stop();
  return 0;
}

}  // namespace kelo::win32
