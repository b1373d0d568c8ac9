#pragma once
// What the user is told about the files the program keeps its state in
// (settings, playlist, presets) when one cannot be read or written. A file
// that is there but cannot be read is left as it is for the rest of the run,
// and the messages say so.

#include <string>
#include <string_view>

#include "platform/system/files.h"

namespace qv::dialogs {

// A stored file was there but could not be read (error from the system) or
// did not hold what its layout promises (damaged).
std::u16string unreadableFileText(std::u16string_view path, const platform::ReadOutcome& outcome,
                                  bool damaged);
// A stored file could not be written; error is the system's error number.
std::u16string unsavedFileText(std::u16string_view path, int error);

}  // namespace qv::dialogs
