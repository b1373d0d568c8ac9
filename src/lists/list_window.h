#pragma once
// The pop-up list window: a full-screen, skin-coloured list of rows with a
// title bar, a scroll indicator and two soft keys, and a menu mode that lays
// the menu panel over a frozen picture of the list. An owner hands it a
// ListModel and a ListOwnerCallback; the window reports taps, keys and soft
// keys back through the callback.
//
// There is at most one list window (createListWindow destroys an open one).
// The window owns its state, made by createListWindow; the class keeps the
// setup it was registered with. The window destroys itself (telling its owner ListDestroyed) when
// the main window is activated.
//
// Thread: user-interface thread only. Callbacks are synchronous and may send
// the messages below back to the window, or destroy it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lists/list_model.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "skin/skin_model.h"

namespace qv::lists {

inline constexpr std::u16string_view kListWindowClass = u"WndBrowseClass";

// Messages an owner sends to the list window. The helpers below pack their
// parameters; models and texts are read during the call (a model is then
// kept by pointer and must outlive its use).
inline constexpr uint32_t ListMsgOpenMenu = platform::MsgUser + 1;     // first: ListModel*
inline constexpr uint32_t ListMsgCloseMenu = platform::MsgUser + 2;    // none
inline constexpr uint32_t ListMsgReplaceMenu = platform::MsgUser + 3;  // first: ListModel*
// second: const std::u16string_view*
inline constexpr uint32_t ListMsgSetCaption = platform::MsgUser + 4;
// first: 0 left or 1 right; second: const std::u16string_view*
inline constexpr uint32_t ListMsgSetSoftKey = platform::MsgUser + 5;
inline constexpr uint32_t ListMsgSetModel = platform::MsgUser + 6;       // first: ListModel*
inline constexpr uint32_t ListMsgShowSelection = platform::MsgUser + 7;  // none

// What the class needs from the program, given once the start-up skin is loaded.
struct ListWindowClass {
  // Colours, metrics, icons and the face size, read at every paint. Must
  // outlive the registration (unregisterListWindowClass ends it).
  const skin::Skin* skin = nullptr;
  // Whether text is drawn with ClearType, asked at every paint.
  std::function<bool()> clearType;
  // The soft-key bar: left and right commands, empty texts. None: the window
  // has no bar and keeps its full size.
  std::optional<platform::SoftKeyBarSpec> softKeys;
  int32_t icon = 0;  // the program's icon resource
  // The soft-key texts while the menu is open.
  std::u16string menuCancelText = u"Cancel";
  std::u16string menuOkText = u"OK";
};

// Registers kListWindowClass (background: list colour 0) and keeps the setup
// for the windows it makes; the menu panel's rectangle is taken from the
// skin now. A class already registered in this user interface keeps its
// procedure, which uses the new setup: false then.
bool registerListWindowClass(ListWindowClass setup);
// Destroys the list window, if any, and forgets the setup: Create fails until
// the class is registered again.
void unregisterListWindowClass();

// Creates, shows and paints the list window with the caption and the two
// soft-key texts, in list mode. An existing list window is destroyed first.
// model and callback are kept until the window is destroyed or given another
// model; a null model shows an empty list. kNoWindow when the class is not
// registered or the window cannot be made (nothing is kept then).
platform::Window createListWindow(platform::ShowCommand show, std::u16string_view caption,
                                  std::u16string_view leftText, std::u16string_view rightText,
                                  ListModel* model, ListOwnerCallback callback);

// The list window, or kNoWindow.
platform::Window listWindow();
bool listMenuOpen();

// Owners' senders for the messages above.
inline void openListMenu(platform::Window window, ListModel& menu) {
  platform::sendMessage(window, ListMsgOpenMenu, reinterpret_cast<uintptr_t>(&menu));
}
inline void closeListMenu(platform::Window window) {
  platform::sendMessage(window, ListMsgCloseMenu);
}
inline void replaceListMenu(platform::Window window, ListModel& menu) {
  platform::sendMessage(window, ListMsgReplaceMenu, reinterpret_cast<uintptr_t>(&menu));
}
inline void setListCaption(platform::Window window, std::u16string_view text) {
  platform::sendMessage(window, ListMsgSetCaption, 0, reinterpret_cast<intptr_t>(&text));
}
inline void setListSoftKey(platform::Window window, int position, std::u16string_view text) {
  platform::sendMessage(window, ListMsgSetSoftKey, static_cast<uintptr_t>(position),
                        reinterpret_cast<intptr_t>(&text));
}
inline void setListModel(platform::Window window, ListModel& model) {
  platform::sendMessage(window, ListMsgSetModel, reinterpret_cast<uintptr_t>(&model));
}
inline void showListSelection(platform::Window window) {
  platform::sendMessage(window, ListMsgShowSelection);
}

}  // namespace qv::lists
