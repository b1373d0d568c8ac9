#pragma once
// The dialog that asks the name of a playlist file to save: the add preset
// dialog's form (one field and OK) under its own caption and label.
//
// Thread: user-interface thread only (modal).

#include <string>

#include "platform/screen/window_system.h"

namespace qv::app {

// The longest name the field takes, in UTF-16 units (a file name's room).
inline constexpr size_t kMaxTypedPlaylistName = 200;

// Runs the dialog over owner; false when it was left without OK (Done in the
// navigation bar, or it could not run). name is what was typed, maybe empty.
bool askPlaylistName(platform::Window owner, std::u16string& name);

}  // namespace qv::app
