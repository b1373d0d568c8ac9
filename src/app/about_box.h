#pragma once
// The About box: the program's name and version, and the libraries it is
// built on, from dialog template 201. It closes with its OK button, or when
// the main window becomes active again.
//
// Thread: user-interface thread only.

#include <string_view>
#include <vector>

#include "platform/screen/window_system.h"
#include "platform/widgets/dialog_template.h"

namespace qv::app {

// The credits shown below the two decoders that the template names.
std::u16string_view furtherCredits();

// Template 201 with the further credits added above its OK button.
struct AboutTemplate {
  std::vector<platform::ControlTemplate> controls;
  platform::DialogTemplate dialog;
};
AboutTemplate aboutTemplate();

// Runs the box modally over owner (the main window) until it closes.
void showAboutBox(platform::Window owner);

}  // namespace qv::app
