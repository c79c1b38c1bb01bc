#pragma once
// The scripts a window's documents get when they are created (the channel's, the page
// bridge, the services' link-click scripts), handed to the engine as few as it allows. The
// engine compiles and runs each one on its own in every document it applies to, so
// consecutive scripts of the same world and the same frames are joined into one that runs
// them in turn, in the same order.

#include <vector>

#include "toolkit/api.h"

namespace orvanta::toolkit::ops {

// Joins runs of scripts that share their world and frames. Each joined part runs inside its
// own try block: a part that throws does not stop the ones after it, as it would not have as
// a script of its own, and its error is thrown again on a later turn so that it is reported
// as an uncaught one. A script that is alone in its run is kept as it is. A joined part runs
// inside a block, not as a whole script: one that relied on a "use strict" directive at its
// top, or on its top-level let and const being seen by the next, would lose that; the
// shell's own are each one function expression, run at once.
std::vector<InitScript> join_init_scripts(const std::vector<InitScript>& scripts);

// The same scripts wrapped so that each runs at most once in a document (and world), however
// many copies of it the engine runs there: the Qt layer hands every script to the engine by
// two roads, since each road misses documents the other one reaches (qt_window.cpp). The
// first copy marks the document with a property of its own name (non-enumerable, fixed; in
// the page's world the page can see it, never undo it) and runs the script; later copies see
// the mark and do nothing. The script's source becomes the body of a function that only the
// first copy calls, so the others cost the engine a quick pre-parse; a script's top-level
// `var` is then local to it, which none of the shell's scripts relies on.
std::vector<InitScript> once_per_document(const std::vector<InitScript>& scripts);

}  // namespace orvanta::toolkit::ops
