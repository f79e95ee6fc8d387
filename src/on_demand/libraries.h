// The libraries loaded when first needed (on_demand.h), each asked for by
// whoever is about to use it: a failure names the library and what it is for.
#pragma once

#include "result.h"

namespace velquarin::on_demand {

Status loadCairo();  // and fontconfig with it: the PDF and SVG files
// fontconfig reads its configuration and lists of fonts the first time a
// text is drawn, the larger part of a short template's run: this starts that
// on a thread of its own, for a run that is going to draw text, while the
// run works out what to draw. Every call of cairo's that uses fonts waits for
// it first; one that fails leaves fontconfig to try again then.
void prepareFontsAhead();
// cairo's and fontconfig's fonts are handed back at exit in the builds with a
// leak checker;
// a toolkit sharing cairo that still holds fonts then (the design window's
// GTK) asks for them to be kept, and gives them back to the exit again when
// it never opened (no display).
void keepFontsAtExit();
void releaseFontsAtExit();
Status loadPaper();  // libpaper: the system's paper sizes
Status loadPng();    // libpng: the snapshots' pictures

}  // namespace velquarin::on_demand
