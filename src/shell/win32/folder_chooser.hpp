// The system's folder chooser (IFileOpenDialog picking folders), with the title it is given and
// no preset folder, owned by the panel. It runs on a thread of its own, so neither the UI thread
// nor the core waits for the person.
#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <optional>
#include <string>

namespace kelo::win32 {

struct FolderChooserOptions {
  HWND owner = nullptr;
  std::string title;
  // Runs on the chooser's thread once the dialog shows, with the dialog: a test answers it
  // through this.
  std::function<void(IFileOpenDialog&)> shown;
};

// `done` runs once, on the chooser's thread: the chosen folder's path, or nothing when the
// person cancelled (or the dialog could not be shown).
void choose_folder(FolderChooserOptions options,
                   std::function<void(std::optional<std::string>)> done);

}  // namespace kelo::win32
