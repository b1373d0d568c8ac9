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

struct SelectorState {
  ListModel list;
  std::u16string skinsFolder;
  std::u16string userSkinsFolder;  // looked in first; empty for none
  SkinSelectorHost* host = nullptr;
};

SelectorState& state() {
  static SelectorState record;
  return record;
}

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

// Loads the selected row's file. On failure the loader has shown its message,
// the old skin stays and the selector stays open for another choice.
void trySelected(platform::Window window) {
  SelectorState& g = state();
  if (!g.host || !g.list.holds(g.list.selected)) return;
  // A copy: the host's message box runs messages that may refill the list.
  const std::u16string name = g.list.items[static_cast<size_t>(g.list.selected)].text;
  SkinSelectorHost& host = *g.host;
  OwnedMessages messages(host, window);
  const bool users = !g.userSkinsFolder.empty() && platform::nameExists(g.userSkinsFolder + name);
  const std::u16string path = (users ? g.userSkinsFolder : g.skinsFolder) + name;
  if (!skin::loadSkin(host.currentSkin(), messages, path, false)) return;
  host.storedSkinFileName() = name;
  host.redrawSliders();
  host.reloadAlbumArt();
  platform::destroyWindow(window);
}

void notified(platform::Window window, ListNotification code) {
  switch (code) {
    case ListNotification::LeftSoftKey:
      platform::destroyWindow(window);
      break;
    case ListNotification::ItemActivated:
    case ListNotification::RightSoftKey:
      trySelected(window);
      break;
    default:
      break;
  }
}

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

platform::Window openSkinSelector(const std::u16string& skinsFolder, SkinSelectorHost& host,
                                  const std::u16string& userSkinsFolder) {
  SelectorState& g = state();
  fillSkinList(g.list, skinsFolder, host.storedSkinFileName(), userSkinsFolder);
  g.skinsFolder = skinsFolder;
  g.userSkinsFolder = userSkinsFolder;
  // Kept after the window goes: the host is the main window, which outlives
  // every list window.
  g.host = &host;
  const platform::Window window =
      lists::createListWindow(platform::ShowCommand::Show, kSkinSelectorCaption,
                              kSkinSelectorCancelText, kSkinSelectorOkText, &g.list, notified);
  return window;
}

const ListModel& skinList() {
  return state().list;
}

}  // namespace qv::skin_selector
