#pragma once
// What loading and saving the settings needs from the user interface. The main
// window and the media browser fill it in; tests use a fake.
//
// Thread: user-interface thread only.

#include <string>
#include <string_view>

namespace qv::app {

class SettingsUi {
 public:
  virtual ~SettingsUi() = default;
  // Sets the text of the first (left) button of the main window's soft-key bar.
  virtual void setLeftSoftKeyLabel(std::u16string_view label) = 0;
  // The folder the media browser shows first.
  virtual void setBrowserFolder(std::u16string_view folder) = 0;
  // The folder the media browser shows now.
  virtual std::u16string browserFolder() const = 0;
};

}  // namespace qv::app
