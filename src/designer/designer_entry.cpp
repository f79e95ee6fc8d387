// The module's entry: checks for a display, makes the application (its keys
// registered at start-up, its window made at activation) and runs it until
// the window is closed, Ctrl+Q is pressed or the program is asked to end.
#include <glib-unix.h>
#include <gtkmm.h>

#include <csignal>
#include <memory>

#include "designer/designer_module.h"
#include "designer/designer_window.h"

namespace velquarin::designer {

namespace {

class Designer : public Gtk::Application {
 public:
  static Glib::RefPtr<Designer> create(design::DesignSession& session) {
    return Glib::make_refptr_for_instance<Designer>(new Designer(session));
  }

 protected:
  explicit Designer(design::DesignSession& session)
      // Never unique: each run is its own design, whatever else is open.
      : Gtk::Application("org.velquarin.Velquarin", Gio::Application::Flags::NON_UNIQUE), session_(session) {}

  void on_startup() override {
    Gtk::Application::on_startup();
    add_action("quit", [this] { quit(); });
    set_accels_for_action("app.quit", {"<Primary>q"});
    set_accels_for_action("win.print", {"<Primary>p"});
    set_accels_for_action("win.export", {"<Primary>e"});
    set_accels_for_action("win.save", {"<Primary>s"});
    set_accels_for_action("win.open", {"<Primary>o"});
    // SIGINT and SIGTERM close the window, as they end the program's other runs.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      g_unix_signal_add(
          signal,
          [](gpointer application) -> gboolean {
            static_cast<Designer*>(application)->quit();
            return G_SOURCE_REMOVE;
          },
          this);
    }
  }

  void on_activate() override {
    window_ = std::make_unique<DesignerWindow>(session_);
    add_window(*window_);
    window_->present();
  }

 private:
  design::DesignSession& session_;
  std::unique_ptr<DesignerWindow> window_;
};

}  // namespace

}  // namespace velquarin::designer

extern "C" __attribute__((visibility("default"))) int velquarinRunDesigner(velquarin::design::DesignSession& session,
                                                                           std::string& error) {
  static_assert(std::is_same_v<decltype(&velquarinRunDesigner), velquarin::designer::RunDesignerEntry>);
  if (!gtk_init_check()) {
    error = "the design window cannot open: no display to show it on (DISPLAY or WAYLAND_DISPLAY)";
    return 1;
  }
  Glib::set_application_name("Velquarin design");
  auto application = velquarin::designer::Designer::create(session);
  char name[] = "velquarin";
  char* argv[] = {name, nullptr};
  application->run(1, argv);
  return 0;
}
