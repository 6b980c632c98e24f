#include "shell/gtk/folder_chooser.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace kelo::gtk {

namespace {

using Done = std::function<void(std::optional<std::string>)>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  std::optional<std::string> folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)); chosen != nullptr) {
      folder = std::string(chosen);
      g_free(chosen);
    }
  }
  // The dialog was kept alive by its own reference while shown.
  g_object_unref(dialog);
  if (*done) (*done)(std::move(folder));
}

}  // namespace

void choose_folder(const std::string& title, Done done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace kelo::gtk
