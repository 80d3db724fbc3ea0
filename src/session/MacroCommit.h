// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The macro editor's commit as a pure function over the configuration image: its list of
// macros replaces the image's, and assignments that play a macro which is gone are reset.
#include <vector>

#include "macros/MacroRecord.h"

namespace vexlo::profiles {
class ConfigImage;
}

namespace vexlo::session {

// Under the image's CfgLock, looks at every macro entry of the four tables: one whose id no
// macro of `macros` has, or whose macro was made in the editor (new-macro flag set: the id was
// freed and reused), becomes the default kind with its other fields kept; one with id 0 gets
// the first macro's id when there is one. Then the new-macro flags are cleared and the list
// becomes the image's. Returns the number of entries changed.
int CommitMacroList(profiles::ConfigImage& image, std::vector<macros::MacroRecord> macros);

} // namespace vexlo::session
