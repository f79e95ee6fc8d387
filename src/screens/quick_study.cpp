// The quick-study screen: 22 parabolas of width 50 with focal lengths 2 to 44,
// each in the next colour, and a dash at each focus on the common axis.
#include "geometry/parabola.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/graphics.h"
#include "services/line_input.h"
#include "services/text_screen.h"

namespace velquarin {

void quickStudy(RunState& run) {
  checkNestRoom(run);
  clearScreen(run);
  setScreenMode(run, 12);
  setColor(run, 11);
  locate(run, 8, 29);
  printString(run, "Focal points", PrintEnd::NewLine);
  locate(run, 2, 2);
  printString(run, "--------------------Rim to Rim is 50 units--------------------", PrintEnd::NewLine);
  // Ending this label on the last row scrolls the two labels above up one row;
  // the curves come after the scroll.
  locate(run, 30, 5);
  printString(run, "Focal points are even numbered between 2 AND 44 units", PrintEnd::NewLine);

  const int16_t half = 25;
  int16_t colour = 1;
  for (float p = 2.0f; p <= 44.0f; p = toSingle(static_cast<Real>(p) + 2)) {
    traceSamples(static_cast<float>(-half), static_cast<float>(half), [&](float x) {
      const float y = curveDepth(x, p);
      plotPoint(run, toSingle(-static_cast<Real>(x) * 10 + 255), toSingle(-static_cast<Real>(y) * 10 + 450), colour);
      // Tested after the point, so the value 16 is drawn once (as bright white) before the wrap.
      if (colour > 15) colour = 1;
      return y;
    });
    for (int16_t r = 1; r <= 3; ++r) {
      plotPoint(run, toSingle(static_cast<Real>(r + 254)), toSingle(450 - static_cast<Real>(p) * 10), colour);
    }
    colour = colour + 1;
  }

  setColor(run, 14);
  locate(run, 23, 68);
  printString(run, "* Opitons *", PrintEnd::NewLine);
  locate(run, 25, 68);
  printString(run, "1.) Return", PrintEnd::NewLine);
  locate(run, 26, 68);
  printString(run, "2.) Quit", PrintEnd::NewLine);

  for (;;) {
    locate(run, 28, 69);
    setColor(run, 14);
    const int16_t choice = inputInteger(run, "1 or 2");
    if (choice == 1) {
      mainMenu(run);
      return;
    }
    if (choice == 2) {
      closingScreen(run);
      return;
    }
    locate(run, 28, 77);
    printString(run, "   ", PrintEnd::NewLine);
    locate(run, 22, 62);
    setColor(run, 15);
    printString(run, "Do again! 1 or 2", PrintEnd::NewLine);
  }
}

}  // namespace velquarin
