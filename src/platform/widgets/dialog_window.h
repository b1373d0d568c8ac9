#pragma once
// Running a dialog laid out in pixels: what runDialog does with a template
// and messageBox with its own layout. Internal to the platform.

#include "platform/widgets/dialog.h"
#include "platform/widgets/dialog_controls.h"

namespace qv::platform {

intptr_t runDialogLayout(DialogLayout layout, Window owner, DialogProcedure procedure,
                         uintptr_t param);

}  // namespace qv::platform
