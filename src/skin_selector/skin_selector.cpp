#include "skin_selector/skin_selector.h"

#include <algorithm>
#include <vector>

#include "lists/list_window.h"
#include "platform/system/files.h"
#include "util/path.h"

namespace qv::skin_selector {

using lists::ListModel;
using lists::ListNotification;

namespace {

// The loader's messages, owned by the selector's window.
class OwnedMessages : public skin::SkinMessages {
 public:
  OwnedMessages(SkinSelectorHost& host, platform::Window owner) : host_(host), owner_(owner) {}
  void show(skin::MessageKind kind, std::u16string_view text) override {
    host_.showSkinMessage(owner_, kind, text);
  }

 private:
  SkinSelectorHost& host_;
  platform::Window owner_;
};

}  // namespace

void fillSkinList(ListModel& model, const std::u16string& skinsFolder,
                  std::u16string_view currentName, const std::u16string& userSkinsFolder) {
  model = ListModel();
  model.title = skinsFolder;
  std::vector<std::u16string> names;
  for (const std::u16string* folder : {&userSkinsFolder, &skinsFolder}) {
    if (folder->empty()) continue;
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(*folder + u"*.sk2", entries);
    // Only regular files: not a folder, nor a pipe that would block the loader.
    for (platform::FolderEntry& entry : entries)
      if (entry.isFile && (folder == &userSkinsFolder ||
                           std::find(names.begin(), names.end(), entry.name) == names.end()))
        names.push_back(std::move(entry.name));
  }
  // Name order as the media browser lists files; stable, so names equal apart
  // from case keep the folder's order among themselves.
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return util::CompareNames(a, b) < 0; });
  for (std::u16string& name : names) {
    if (util::CompareNames(name, currentName) == 0) model.selected = model.count();
    model.items.push_back({skin::icon::SkinFile, std::move(name), false, false, false});
  }
}

SkinSelector::~SkinSelector() {
  if (window_ != platform::kNoWindow) platform::destroyWindow(window_);
}

platform::Window SkinSelector::open(const std::u16string& skinsFolder,
                                    const std::u16string& userSkinsFolder) {
  fillSkinList(list_, skinsFolder, host_.storedSkinFileName(), userSkinsFolder);
  skinsFolder_ = skinsFolder;
  userSkinsFolder_ = userSkinsFolder;
  window_ = lists::createListWindow(
      platform::ShowCommand::Show, kSkinSelectorCaption, kSkinSelectorCancelText,
      kSkinSelectorOkText, &list_,
      [this](platform::Window window, ListNotification code) { notified(window, code); });
  return window_;
}

void SkinSelector::notified(platform::Window window, ListNotification code) {
  switch (code) {
    case ListNotification::LeftSoftKey:
      platform::destroyWindow(window);
      break;
    case ListNotification::ItemActivated:
    case ListNotification::RightSoftKey:
      trySelected(window);
      break;
    case ListNotification::ListDestroyed:
      if (window == window_) window_ = platform::kNoWindow;
      break;
    default:
      break;
  }
}

// Loads the selected row's file. On failure the loader has shown its message,
// the old skin stays and the selector stays open for another choice.
void SkinSelector::trySelected(platform::Window window) {
  if (!list_.holds(list_.selected)) return;
  // A copy: the host's message box runs messages that may refill the list.
  const std::u16string name = list_.items[static_cast<size_t>(list_.selected)].text;
  OwnedMessages messages(host_, window);
  const bool users = !userSkinsFolder_.empty() && platform::nameExists(userSkinsFolder_ + name);
  const std::u16string path = (users ? userSkinsFolder_ : skinsFolder_) + name;
  if (!skin::loadSkin(host_.currentSkin(), messages, path, false)) return;
  host_.storedSkinFileName() = name;
  host_.redrawSliders();
  host_.reloadAlbumArt();
  platform::destroyWindow(window);
}

}  // namespace qv::skin_selector
