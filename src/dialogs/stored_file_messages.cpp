/*
 * Builds the texts shown when a stored file cannot be read or saved. Each text quotes the path
 * and, where a system error number applies, adds its text from platform::fileErrorText.
 */
#include "dialogs/stored_file_messages.h"

namespace qv::dialogs {

namespace {

std::u16string quoted(std::u16string_view path) {
  return u"\"" + std::u16string(path) + u"\"";
}

}  // namespace

std::u16string unreadableFileText(std::u16string_view path, const platform::ReadOutcome& outcome,
                                  bool damaged) {
  // A damaged file gets no error text, so outcome.error is used only for the read failure. Both
  // cases end with the note that the file will not be saved over.
  const std::u16string what = damaged ? u"The file " + quoted(path) + u" is damaged."
                                      : u"The file " + quoted(path) + u" could not be read (" +
                                            platform::fileErrorText(outcome.error) + u").";
  return what + u" It is left as it is and will not be saved over.";
}

std::u16string unsavedFileText(std::u16string_view path, int error) {
  return u"The file " + quoted(path) + u" could not be saved (" + platform::fileErrorText(error) +
         u").";
}

}  // namespace qv::dialogs
