// The parts a design has the builder cut, with their overall sizes: a
// trough's ribs (or the cut line alone), a dish's profile rib and its petals.
// Each size is the bounding box of the outline the cut files carry, kerf
// included; a rib's half is the piece from the axis to the rim, closed along
// the axis, as it is cut when the whole does not fit the stock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/model/build_list.h"
#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/model/path.h"
#include "design/model/units.h"

namespace velquarin::design {

enum class PartKind { Rib, CutLine, Petal };

struct CutPart {
  PartKind kind = PartKind::Rib;
  int count = 1;  // how many to cut
  SizeMm size{};
  std::optional<SizeMm> half;  // ribs and cut lines only
};

// The smallest box, axes along x and y, holding the whole path.
SizeMm boundingSizeMm(const Path& path);

// The parts the options ask about: a rib when the trough has a rib depth,
// thickness, kerf, cut files, stock or ribs (a dish's with a rib depth or
// thickness, or cut files of its outline), the petal of a dish with petals.
// Parts whose outline the options do not make (checkCutPlan) are left out.
std::vector<CutPart> cutParts(const DesignOptions& options, const DesignNumbers& numbers);

// "Rib", "Cut line", "Petal".
std::string partName(PartKind kind);

}  // namespace velquarin::design
