#include "shell/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fstream>

#include "kelo/settings.hpp"
#include "shell/icon_images.hpp"
#include "shell/tray_state_word.hpp"
#include "support/log.hpp"

namespace kelo::gtk {

namespace {

constexpr const char* icon_name = "kelo-tray";
constexpr const char* update_icon_name = "kelo-tray-update";

std::expected<void, std::string> write_image(const std::filesystem::path& path,
                                             const unsigned char* bytes, std::size_t size) {
  // Truncation replaces an image left by an earlier run.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Closing first flushes the buffer, so a full disk shows up in the check below instead of being
  // lost in the destructor.
  out.close();
  if (!out) return std::unexpected("could not write " + path.string());
  return {};
}

// `action` is kept as a pointer, not copied: it must outlive the item. Null makes a plain label,
// as for the state line.
GtkWidget* add_item(GtkWidget* menu, const char* text, const std::function<void()>* action) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  if (action != nullptr) {
    g_signal_connect_swapped(item, "activate", G_CALLBACK(+[](gpointer chosen) {
                               const auto& run = *static_cast<const std::function<void()>*>(chosen);
                               // Calling an empty std::function would throw through GTK's C
                               // frames, so an unset action does nothing.
                               if (run) run();
                             }),
                             const_cast<std::function<void()>*>(action));
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

void on_connection_changed(AppIndicator*, gboolean connected, gpointer) {
  if (!connected) log::kelo("no menu bar item: no tray host took the icon");
}

}  // namespace

Tray::Tray(TrayActions actions) : actions_(std::move(actions)) {
  // The menu is wired once to this wrapper, which reads machine_command_ at click time; a new
  // status therefore changes what the item runs without reconnecting its signal.
  run_machine_command_ = [this] {
    if (actions_.machine && !machine_command_.empty()) actions_.machine(machine_command_);
  };
}

std::expected<std::unique_ptr<Tray>, std::string> Tray::build(
    const std::filesystem::path& icon_folder, TrayActions actions) {
  // The constructor is private, out of std::make_unique's reach. From here an early return runs
  // the destructor, which skips whatever is still null.
  std::unique_ptr<Tray> tray(new Tray(std::move(actions)));
  // The tray host reads icons from files, so the embedded images are laid out for it.
  if (auto written = write_image(icon_folder / (std::string(icon_name) + ".png"), icons::tray_png,
                                 icons::tray_png_size);
      !written) {
    return std::unexpected(written.error());
  }
  if (auto written = write_image(icon_folder / (std::string(update_icon_name) + ".png"),
                                 icons::tray_update_png, icons::tray_update_png_size);
      !written) {
    return std::unexpected(written.error());
  }

  tray->menu_ = gtk_menu_new();
  // A new menu has a floating reference; sinking it gives the Tray one of its own, which the
  // destructor drops.
  g_object_ref_sink(tray->menu_);
  tray->state_item_ = add_item(tray->menu_, std::string(tray_starting_word).c_str(), nullptr);
  gtk_widget_set_sensitive(tray->state_item_, FALSE);
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), separator);
  gtk_widget_show(separator);
  add_item(tray->menu_, ("Open " + std::string(settings::product_name)).c_str(),
           &tray->actions_.open);
  // Shown with its label once a status says this computer is connected.
  tray->machine_item_ = add_item(tray->menu_, "Pause", &tray->run_machine_command_);
  gtk_widget_hide(tray->machine_item_);
  add_item(tray->menu_, "Quit", &tray->actions_.quit);

  const std::string id(settings::app_identifier);
  tray->indicator_ = app_indicator_new_with_path(
      id.c_str(), icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_folder.c_str());
  if (tray->indicator_ == nullptr) return std::unexpected("the tray icon could not be created");
  app_indicator_set_title(tray->indicator_, std::string(settings::product_name).c_str());
  g_signal_connect(tray->indicator_, "connection-changed", G_CALLBACK(on_connection_changed),
                   nullptr);
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

Tray::~Tray() {
  if (indicator_ != nullptr) {
    // Disconnected before the reference is dropped, so an indicator kept alive elsewhere no longer
    // reports through this handler.
    g_signal_handlers_disconnect_by_func(
        indicator_, reinterpret_cast<gpointer>(on_connection_changed), nullptr);
    g_object_unref(indicator_);
  }
  if (menu_ != nullptr) {
    // Destroying the menu takes its items down while the callbacks they point to still exist,
    // since members go only after this body.
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

void Tray::status_changed(std::string_view status_payload) {
  const auto status = parse_whole(status_payload);
  // An unreadable payload leaves the last label and command standing.
  if (!status) return;
  gtk_menu_item_set_label(GTK_MENU_ITEM(state_item_), tray_state_word(*status).c_str());
  const auto choice = tray_machine_choice(*status);
  // Set on both paths, so a hidden item keeps no old command. With paired and running true this is
  // "pause"; once paired is false it is empty.
  machine_command_ = choice ? choice->command : std::string();
  if (choice) {
    gtk_menu_item_set_label(GTK_MENU_ITEM(machine_item_), choice->label.c_str());
    gtk_widget_show(machine_item_);
  } else {
    gtk_widget_hide(machine_item_);
  }
}

void Tray::update_ready(const std::string& version) {
  const std::string text = "Restart to update to " + version;
  // The first call appends the item below "Quit"; later ones only relabel it, so a second version
  // adds no second entry.
  if (update_item_ == nullptr) {
    update_item_ = add_item(menu_, text.c_str(), &actions_.update);
  } else {
    gtk_menu_item_set_label(GTK_MENU_ITEM(update_item_), text.c_str());
  }
  app_indicator_set_icon_full(indicator_, update_icon_name, text.c_str());
}

std::string Tray::state_text() const {
  return gtk_menu_item_get_label(GTK_MENU_ITEM(state_item_));
}

}  // namespace kelo::gtk
