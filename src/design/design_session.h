// What the design window shows and asks for, as the design code offers it.
// The window lives in a module of its own, built apart from the program: it
// holds the GTK view alone and reaches every number, check, picture and file
// through this interface, calling nothing of the program by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "result.h"

typedef struct _cairo cairo_t;

namespace velquarin::design {

// How a field's text is read: a length (a bare number is in the unit), a
// plain number, a whole number, one of a few words, a switch or free text.
enum class FieldKind { Length, Number, Count, Choice, Flag, Text };
// The five dimensions, of which the two typed last are given.
enum class FieldRole { Dimension, Option };

struct FieldInfo {
  std::string name;   // the option's long name with dashes ("--width"); "shape" for the shape
  std::string label;  // with its mnemonic ("_Width")
  FieldKind kind = FieldKind::Text;
  FieldRole role = FieldRole::Option;
  std::vector<std::string> choices;  // for a choice, the words it takes
  std::string group;                 // the heading it is shown under
  std::string note;                  // for a number, what it is in ("degrees"); a length's is the unit
};

struct FieldState {
  std::string text;         // as typed, or a dimension's computed value
  bool given = false;       // a dimension the user gave (not computed)
  std::string message;      // the command's one line when the field is refused
  std::string unit_note;    // what a bare number in it means ("mm", "degrees")
  bool operator==(const FieldState&) const = default;
};

enum class ExportKind { Template, CutSvg, CutDxf, PointTable };
enum class SheetTurn { Portrait, Landscape };
enum class Shown { Hidden, Shown };

// How the picture is looked at: zoom 1 fits the drawing, the pan moves it.
struct PictureView {
  double zoom = 1.0;
  double pan_x_px = 0.0;
  double pan_y_px = 0.0;
  Shown sheet_grid = Shown::Hidden;
  Shown rib_outline = Shown::Shown;  // the cut line and rib with their thickness and depth, as the template has them
  Shown petal = Shown::Hidden;       // one petal laid flat, beside the drawing
};

// What the picture can show beyond the curve: a rib or cut line (a
// thickness or rib depth given), a petal (a dish of petals).
struct PictureParts {
  Shown rib_outline = Shown::Hidden;
  Shown petal = Shown::Hidden;
  bool operator==(const PictureParts&) const = default;
};

// A trace of the design as it was when the run was made, to be run on a
// thread of its own while the window goes on; it holds all it needs.
class TraceRun {
 public:
  virtual ~TraceRun() = default;
  // Traces, telling `progress` the share done now and then (on the running
  // thread); returning false stops the run, which then fails.
  virtual Status run(const std::function<bool(double share_done)>& progress) = 0;
};

class DesignSession {
 public:
  virtual ~DesignSession() = default;

  virtual std::vector<FieldInfo> fields() const = 0;
  virtual FieldState field(const std::string& name) const = 0;
  // The user typed into a field (for a switch: "" off, anything else on).
  virtual void setText(const std::string& name, const std::string& text) = 0;

  // The command's report; empty while the design cannot be worked out.
  virtual std::string report() const = 0;
  // Why not, in one line, when no single field is to blame.
  virtual std::string problem() const = 0;
  // Every field accepted and the design worked out: files can be written.
  virtual bool ready() const = 0;

  virtual PictureParts pictureParts() const = 0;
  virtual void drawPicture(cairo_t* cr, double width_px, double height_px, const PictureView& view) const = 0;
  // Where the pointer is in the design, in the unit ("x 12.5 mm, y 3.0 mm").
  virtual std::string pointerText(double x_px, double y_px, double width_px, double height_px,
                                  const PictureView& view) const = 0;

  virtual std::string suggestedName(ExportKind kind) const = 0;
  // Writes what `velquarin design` writes for the same options, whole or not at all.
  virtual Status exportFile(ExportKind kind, const std::string& path) const = 0;
  virtual Status save(const std::string& path) const = 0;
  virtual Status open(const std::string& path) = 0;
  // A trace of the design as it is now, as --trace traces it; fails unless
  // the design is ready and the trace switched on.
  virtual Result<std::unique_ptr<TraceRun>> traceRun() const = 0;
  // Shows a finished run: the report ends with its optics and its flux
  // picture is there, until the design changes. A run made before the
  // design last changed is dropped: false.
  virtual bool showTrace(TraceRun& run) = 0;
  virtual bool traceAsked() const = 0;
  // The shown trace's flux picture, the PNG --flux writes; empty with none.
  virtual Result<std::string> fluxPicture() const = 0;

  // The `velquarin design …` line for the same design.
  virtual std::string commandLine() const = 0;

  // The template's sheets laid out for the paper the print dialog chose; the
  // failure is the command's line (the paper too small, too many sheets).
  virtual Result<int> printSheets(double paper_width_mm, double paper_height_mm) = 0;
  // How the paper lies for that sheet: the grid may turn it.
  virtual SheetTurn printSheetTurn(int index) const = 0;
  // Draws one sheet of that layout at actual size, the context in millimetres
  // from the sheet's top-left corner.
  virtual void drawPrintSheet(cairo_t* cr, int index) const = 0;
};

}  // namespace velquarin::design
