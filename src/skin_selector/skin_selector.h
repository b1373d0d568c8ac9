#pragma once
// The skin selector: the skin files of the program's skins folder in the list
// window. The row the user picks is loaded into the skin in use at once and
// becomes the stored skin name, so the next start uses it too.
//
// A SkinSelector belongs to whoever opens it (the main window) and outlives
// the list window it opens, which shows its list and calls back into it; its
// list is refilled at every opening. There is at most one list window, so at
// most one selector is open at a time.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_model.h"
#include "platform/screen/window_system.h"
#include "skin/skin_loader.h"
#include "skin/skin_model.h"

namespace qv::skin_selector {

inline constexpr std::u16string_view kSkinSelectorCaption = u"Skin selector";
inline constexpr std::u16string_view kSkinSelectorCancelText = u"Cancel";
inline constexpr std::u16string_view kSkinSelectorOkText = u"OK";

// What the selector reads and changes in the main window.
class SkinSelectorHost {
 public:
  virtual ~SkinSelectorHost() = default;
  // The skin in use; a chosen file is loaded into this same object.
  virtual skin::Skin& currentSkin() = 0;
  // The stored skin file name: it marks the current row and is replaced by
  // the name of a skin that loaded.
  virtual std::u16string& storedSkinFileName() = 0;
  // Shows a message box owned by owner and returns once it is closed.
  virtual void showSkinMessage(platform::Window owner, skin::MessageKind kind,
                               std::u16string_view text) = 0;
  // After a skin loaded: every slider redrawn into the new face buffer with
  // its current value, and the whole face repainted at the next paint.
  virtual void redrawSliders() = 0;
  // After a skin loaded: the current entry's album art into the new art boxes.
  virtual void reloadAlbumArt() = 0;
};

// Fills model with one row per *.sk2 file in skinsFolder (ending with '/'),
// in name order (util::CompareNames): the file name, icon SkinFile, nothing checked.
// The row whose name equals currentName apart from ASCII letter case is
// selected (the last of several); -1 when none. The title is the folder.
// userSkinsFolder's files join the list; one named like a file of skinsFolder
// stands in its place (empty: none).
void fillSkinList(lists::ListModel& model, const std::u16string& skinsFolder,
                  std::u16string_view currentName, const std::u16string& userSkinsFolder = {});

class SkinSelector {
 public:
  // host outlives the selector.
  explicit SkinSelector(SkinSelectorHost& host) : host_(host) {}
  // Closes its list window if that is still open.
  ~SkinSelector();
  SkinSelector(const SkinSelector&) = delete;
  SkinSelector& operator=(const SkinSelector&) = delete;

  // Fills the list and opens it in the list window with "Cancel" and "OK".
  // kNoWindow when the list window cannot be made.
  platform::Window open(const std::u16string& skinsFolder,
                        const std::u16string& userSkinsFolder = {});
  // The list as last filled.
  const lists::ListModel& list() const { return list_; }

 private:
  void notified(platform::Window window, lists::ListNotification code);
  void trySelected(platform::Window window);

  SkinSelectorHost& host_;
  lists::ListModel list_;
  std::u16string skinsFolder_;
  std::u16string userSkinsFolder_;                 // looked in first; empty for none
  platform::Window window_ = platform::kNoWindow;  // its open list window
};

}  // namespace qv::skin_selector
