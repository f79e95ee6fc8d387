// The design window, under a display of its own (tests/designer/in_session.sh):
//  - its first frame, from making the window to the end of its first paint,
//    next to a bare gtkmm window with one drawing area painted by cairo, the
//    two taking turns in the same run (counter x_floor, target at most 1.2;
//    made_ms is the constructor's part, complete_ms the time until the fields
//    made after the first frame are shown too; floor_cpu_ms and window_cpu_ms
//    the main thread's own time in each, the rest being the wait for the
//    display server);
//  - a keystroke in the width field to the redrawn picture and report, for a
//    3 m trough with the sheet grid shown (counter median_ms, target at most 16;
//    work_ms is the part spent working, the handler and the frame itself):
//    once with each keystroke straight after the last one's frame, so that it
//    waits for the frame clock's next turn (60 a second), and once with
//    keystrokes 120 ms apart, as a quick typist's come;
//  - the floor for a keystroke, measured alike: a bare window with one entry
//    and one drawing area the size of the picture, the entry's change only
//    asking for the area to be drawn again (BM_DesignerKeystrokeFloor and
//    BM_DesignerKeystrokeTypedFloor). GTK's frame clock keeps its frames on
//    a 60 a second beat even after it has been idle, so a keystroke waits
//    for the beat's next point whatever its work: the floor shows that wait;
//  - what of the first frame is the program's own work rather than GTK's
//    (BM_DesignerFirstFrameOwnWork): every call the window makes to the
//    design (its fields, report, checks and picture) timed through a session
//    that hands each one on, the picture's drawing apart; its first window is
//    the process's first, as the program's one window is when the benchmark
//    runs alone (scripts/bench runs each in a process of its own).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <type_traits>
#include <vector>

#include "design/design_form.h"
#include "design/option_parsing.h"
#include "designer/designer_window.h"
#include "on_demand/libraries.h"

using namespace velquarin;

namespace {

using Clock = std::chrono::steady_clock;

Glib::RefPtr<Gtk::Application> application() {
  static Glib::RefPtr<Gtk::Application> app = [] {
    // As when the program opens the window: GTK holds cairo's fonts to the end.
    on_demand::keepFontsAtExit();
    auto made = Gtk::Application::create("org.velquarin.Velquarin.Bench", Gio::Application::Flags::NON_UNIQUE);
    made->register_application();
    return made;
  }();
  return app;
}

std::unique_ptr<design::DesignSession> troughSession() {
  Result<design::ParsedDesign> parsed =
      design::parseDesignOptions({"--width", "3m", "--rim-angle", "90", "--length", "6m", "--paper", "a4"});
  Result<std::unique_ptr<design::DesignSession>> session = design::openDesignSession(*parsed);
  return std::move(*session);
}

// Runs the main loop until the window's next paint has ended.
void untilPainted(Gtk::Window& window) {
  bool painted = false;
  GdkFrameClock* clock = window.get_frame_clock()->gobj();
  // gtkmm has no wrapper for the frame clock's after-paint signal.
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
  while (!painted) Glib::MainContext::get_default()->iteration(true);
  g_signal_handler_disconnect(clock, handler);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The calling thread's own processor time, in seconds.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double shownFirstFrame(Gtk::Window& window) {
  const Clock::time_point start = Clock::now();
  application()->add_window(window);
  window.present();
  while (!window.get_realized()) Glib::MainContext::get_default()->iteration(true);
  untilPainted(window);
  return secondsSince(start);
}

class BareWindow : public Gtk::Window {
 public:
  BareWindow() {
    set_default_size(1280, 820);
    area_.set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
      cr->set_source_rgb(0.8, 0.8, 0.8);
      cr->rectangle(0, 0, width, height);
      cr->fill();
    });
    set_child(area_);
  }

 private:
  Gtk::DrawingArea area_;
};

// Runs the main loop until the fields and buttons made after the first frame
// are shown too.
void untilComplete(designer::DesignerWindow& window) {
  while (!window.complete()) Glib::MainContext::get_default()->iteration(true);
  untilPainted(window);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_DesignerFirstFrame(benchmark::State& state) {
  application();
  const std::unique_ptr<design::DesignSession> session = troughSession();
  std::vector<double> floor;
  std::vector<double> window;
  std::vector<double> made;      // of the window's time, its constructor
  std::vector<double> complete;  // to every field made and painted, not timed
  std::vector<double> floor_cpu;
  std::vector<double> window_cpu;
  for (auto _ : state) {
    {
      const Clock::time_point start = Clock::now();
      const double cpu_start = threadSeconds();
      BareWindow bare;
      floor.push_back(secondsSince(start) + shownFirstFrame(bare));
      floor_cpu.push_back(threadSeconds() - cpu_start);
      bare.destroy();
    }
    {
      const Clock::time_point start = Clock::now();
      const double cpu_start = threadSeconds();
      designer::DesignerWindow shown(*session);
      made.push_back(secondsSince(start));
      const double seconds = made.back() + shownFirstFrame(shown);
      window_cpu.push_back(threadSeconds() - cpu_start);
      window.push_back(seconds);
      state.SetIterationTime(seconds);
      untilComplete(shown);
      complete.push_back(secondsSince(start));
      shown.destroy();
    }
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
  }
  state.counters["floor_ms"] = median(floor) * 1e3;
  state.counters["window_ms"] = median(window) * 1e3;
  state.counters["x_floor"] = median(window) / median(floor);
  state.counters["made_ms"] = median(made) * 1e3;
  state.counters["complete_ms"] = median(complete) * 1e3;
  state.counters["floor_cpu_ms"] = median(floor_cpu) * 1e3;
  state.counters["window_cpu_ms"] = median(window_cpu) * 1e3;
}
BENCHMARK(BM_DesignerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// A design session handing every call on to another, timing the calls the
// window makes while showing a design: its own work, apart from GTK's.
class TimedSession : public design::DesignSession {
 public:
  explicit TimedSession(design::DesignSession& inner) : inner_(inner) {}

  double ownSeconds() const { return own_seconds_; }
  double pictureSeconds() const { return picture_seconds_; }

  // Not timed: the list's copy is the window's first allocation, and after an
  // earlier window was freed it pays for the allocator sorting that window's
  // freed memory (0.5 to 1.4 ms measured, against 6 us when it comes first).
  std::vector<design::FieldInfo> fields() const override { return inner_.fields(); }
  design::FieldState field(const std::string& name) const override {
    return timed([&] { return inner_.field(name); });
  }
  void setText(const std::string& name, const std::string& text) override {
    timed([&] {
      inner_.setText(name, text);
      return 0;
    });
  }
  std::string report() const override { return timed([&] { return inner_.report(); }); }
  std::string problem() const override { return timed([&] { return inner_.problem(); }); }
  bool ready() const override { return timed([&] { return inner_.ready(); }); }
  design::PictureParts pictureParts() const override { return timed([&] { return inner_.pictureParts(); }); }
  void drawPicture(cairo_t* cr, double width_px, double height_px, const design::PictureView& view) const override {
    const Clock::time_point start = Clock::now();
    inner_.drawPicture(cr, width_px, height_px, view);
    const double seconds = secondsSince(start);
    picture_seconds_ += seconds;
    own_seconds_ += seconds;
  }
  std::string pointerText(double x_px, double y_px, double width_px, double height_px,
                          const design::PictureView& view) const override {
    return timed([&] { return inner_.pointerText(x_px, y_px, width_px, height_px, view); });
  }
  std::string suggestedName(design::ExportKind kind) const override { return inner_.suggestedName(kind); }
  Status exportFile(design::ExportKind kind, const std::string& path) const override {
    return inner_.exportFile(kind, path);
  }
  Status save(const std::string& path) const override { return inner_.save(path); }
  Status open(const std::string& path) override { return inner_.open(path); }
  Result<std::unique_ptr<design::TraceRun>> traceRun() const override { return inner_.traceRun(); }
  bool showTrace(design::TraceRun& run) override { return inner_.showTrace(run); }
  bool traceAsked() const override { return timed([&] { return inner_.traceAsked(); }); }
  Result<std::string> fluxPicture() const override { return inner_.fluxPicture(); }
  std::string commandLine() const override { return inner_.commandLine(); }
  Result<int> printSheets(double paper_width_mm, double paper_height_mm) override {
    return inner_.printSheets(paper_width_mm, paper_height_mm);
  }
  design::SheetTurn printSheetTurn(int index) const override { return inner_.printSheetTurn(index); }
  void drawPrintSheet(cairo_t* cr, int index) const override { inner_.drawPrintSheet(cr, index); }

 private:
  template <typename Call>
  std::invoke_result_t<Call> timed(Call call) const {
    const Clock::time_point start = Clock::now();
    auto result = call();
    own_seconds_ += secondsSince(start);
    return result;
  }

  design::DesignSession& inner_;
  mutable double own_seconds_ = 0.0;
  mutable double picture_seconds_ = 0.0;
};

void BM_DesignerFirstFrameOwnWork(benchmark::State& state) {
  application();
  const std::unique_ptr<design::DesignSession> session = troughSession();
  std::vector<double> window;
  std::vector<double> own;
  std::vector<double> picture;
  for (auto _ : state) {
    TimedSession timed(*session);
    const Clock::time_point start = Clock::now();
    designer::DesignerWindow shown(timed);
    const double made = secondsSince(start);
    const double seconds = made + shownFirstFrame(shown);
    state.SetIterationTime(seconds);
    if (window.empty()) {
      // The process's first window: GTK's, cairo's and fontconfig's first-time
      // set-up, and the picture's first text (its font found and loaded, its
      // letters drawn for the first time).
      state.counters["first_ms"] = seconds * 1e3;
      state.counters["first_made_ms"] = made * 1e3;
      state.counters["first_own_ms"] = timed.ownSeconds() * 1e3;
      state.counters["first_picture_ms"] = timed.pictureSeconds() * 1e3;
    }
    window.push_back(seconds);
    own.push_back(timed.ownSeconds());
    picture.push_back(timed.pictureSeconds());
    untilComplete(shown);
    shown.destroy();
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
  }
  // The medians leave the first window out.
  window.erase(window.begin());
  own.erase(own.begin());
  picture.erase(picture.begin());
  state.counters["window_ms"] = median(window) * 1e3;
  state.counters["own_ms"] = median(own) * 1e3;
  state.counters["picture_ms"] = median(picture) * 1e3;
}
BENCHMARK(BM_DesignerFirstFrameOwnWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

// The width field: the entry its "_Width" label names.
Gtk::Entry* widthEntry(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label != nullptr && label->get_label() == "_Width") {
    return dynamic_cast<Gtk::Entry*>(label->get_mnemonic_widget());
  }
  for (Gtk::Widget* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
    if (Gtk::Entry* found = widthEntry(*child)) return found;
  }
  return nullptr;
}

Gtk::CheckButton* sheetGrid(Gtk::Widget& widget) {
  if (auto* check = dynamic_cast<Gtk::CheckButton*>(&widget); check != nullptr) {
    if (auto* label = dynamic_cast<Gtk::Label*>(check->get_child()); label != nullptr &&
                                                                      label->get_label() == "Sheet _grid") {
      return check;
    }
  }
  for (Gtk::Widget* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
    if (Gtk::CheckButton* found = sheetGrid(*child)) return found;
  }
  return nullptr;
}

// Runs the main loop, painting whatever is asked for, for the time given.
void idleFor(std::chrono::milliseconds pause) {
  bool over = false;
  Glib::signal_timeout().connect_once([&over] { over = true; }, static_cast<unsigned>(pause.count()));
  while (!over) Glib::MainContext::get_default()->iteration(true);
}

// The design window's picture, to give the floor's drawing area its size.
Gtk::DrawingArea* pictureArea(Gtk::Widget& widget) {
  if (auto* area = dynamic_cast<Gtk::DrawingArea*>(&widget)) return area;
  for (Gtk::Widget* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
    if (Gtk::DrawingArea* found = pictureArea(*child)) return found;
  }
  return nullptr;
}

// Types into `entry` of the shown `window`, one keystroke an iteration, each
// timed to the end of the frame that paints it.
void timeKeystrokes(benchmark::State& state, std::chrono::milliseconds pause, Gtk::Window& window,
                    Gtk::Entry& entry) {
  entry.grab_focus();
  // The frame's own work starts with its before-paint phase; the time before
  // that, past the keystroke's handler, is the wait for the display's next frame.
  Clock::time_point frame_start;
  GdkFrameClock* clock = window.get_frame_clock()->gobj();
  const gulong handler = g_signal_connect_swapped(
      clock, "before-paint", G_CALLBACK(+[](Clock::time_point* at) { *at = Clock::now(); }), &frame_start);
  std::vector<double> times;
  std::vector<double> work;
  bool longer = false;
  for (auto _ : state) {
    if (pause.count() > 0) {
      state.PauseTiming();
      idleFor(pause);
      state.ResumeTiming();
    }
    // One more digit, then one fewer: each a keystroke that changes the design.
    const Clock::time_point start = Clock::now();
    entry.set_text(longer ? "3000" : "3001");
    const double handled = secondsSince(start);
    untilPainted(window);
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    work.push_back(handled + secondsSince(frame_start));
    longer = !longer;
  }
  g_signal_handler_disconnect(clock, handler);
  state.counters["median_ms"] = median(times) * 1e3;
  state.counters["work_ms"] = median(work) * 1e3;
}

// The design window for the keystroke: the 3 m trough with the sheet grid
// shown, every field made; null when the width field or the switch is missing.
struct KeystrokeWindow {
  std::unique_ptr<design::DesignSession> session = troughSession();
  designer::DesignerWindow window{*session};
  Gtk::Entry* width = nullptr;
};

std::unique_ptr<KeystrokeWindow> keystrokeWindow() {
  auto shown = std::make_unique<KeystrokeWindow>();
  shownFirstFrame(shown->window);
  untilComplete(shown->window);
  shown->width = widthEntry(shown->window);
  Gtk::CheckButton* grid = sheetGrid(shown->window);
  if (shown->width == nullptr || grid == nullptr) return nullptr;
  grid->set_active(true);
  untilPainted(shown->window);
  return shown;
}

void measureKeystrokes(benchmark::State& state, std::chrono::milliseconds pause) {
  application();
  const std::unique_ptr<KeystrokeWindow> shown = keystrokeWindow();
  if (shown == nullptr) {
    state.SkipWithError("the width field or the sheet grid switch was not found");
    return;
  }
  timeKeystrokes(state, pause, shown->window, *shown->width);
  shown->window.destroy();
}

// The floor for a keystroke: a bare window with one entry and one drawing
// area the size of the design window's picture, whose text changing only
// asks for the area to be drawn again, and whose drawing only fills it.
class BareKeystrokeWindow : public Gtk::Window {
 public:
  BareKeystrokeWindow(int width_px, int height_px) {
    set_default_size(1280, 820);
    area_.set_content_width(width_px);
    area_.set_content_height(height_px);
    area_.set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
      cr->set_source_rgb(0.82, 0.83, 0.85);
      cr->rectangle(0, 0, width, height);
      cr->fill();
    });
    entry_.set_valign(Gtk::Align::START);
    entry_.signal_changed().connect([this] { area_.queue_draw(); });
    box_.append(entry_);
    box_.append(area_);
    set_child(box_);
  }

  Gtk::Entry& entry() { return entry_; }

 private:
  Gtk::Box box_{Gtk::Orientation::HORIZONTAL};
  Gtk::Entry entry_;
  Gtk::DrawingArea area_;
};

void measureFloorKeystrokes(benchmark::State& state, std::chrono::milliseconds pause) {
  application();
  int width_px = 0;
  int height_px = 0;
  {
    const std::unique_ptr<KeystrokeWindow> shown = keystrokeWindow();
    Gtk::DrawingArea* picture = shown == nullptr ? nullptr : pictureArea(shown->window);
    if (picture == nullptr) {
      state.SkipWithError("the design window's picture was not found");
      return;
    }
    width_px = picture->get_width();
    height_px = picture->get_height();
    shown->window.destroy();
  }
  BareKeystrokeWindow bare(width_px, height_px);
  shownFirstFrame(bare);
  timeKeystrokes(state, pause, bare, bare.entry());
  state.counters["area_width_px"] = width_px;
  state.counters["area_height_px"] = height_px;
  bare.destroy();
}

void BM_DesignerKeystroke(benchmark::State& state) { measureKeystrokes(state, std::chrono::milliseconds(0)); }
BENCHMARK(BM_DesignerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesignerKeystrokeTyped(benchmark::State& state) { measureKeystrokes(state, std::chrono::milliseconds(120)); }
BENCHMARK(BM_DesignerKeystrokeTyped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_DesignerKeystrokeFloor(benchmark::State& state) { measureFloorKeystrokes(state, std::chrono::milliseconds(0)); }
BENCHMARK(BM_DesignerKeystrokeFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesignerKeystrokeTypedFloor(benchmark::State& state) {
  measureFloorKeystrokes(state, std::chrono::milliseconds(120));
}
BENCHMARK(BM_DesignerKeystrokeTypedFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
