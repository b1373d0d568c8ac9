#pragma once
// The list window's record, shared by its procedure (list_window.cpp) and its
// input handling (list_window_input.cpp). Private to the list window.
//
// Thread: user-interface thread only.

#include <array>
#include <cstdint>
#include <string>

#include "lists/list_model.h"
#include "lists/list_painting.h"
#include "lists/list_scrolling.h"
#include "lists/list_window.h"
#include "lists/menu_panel.h"

namespace qv::lists::detail {

struct ListWindowState {
  ListWindowClass setup;  // setup.skin is null while the class is not registered
  MenuPanel panel;        // over setup.skin, whose face size places it

  platform::Window window = platform::kNoWindow;
  ListModel* model = nullptr;  // the owner's; null shows emptyModel
  ListModel emptyModel;
  ListOwnerCallback callback;
  Gesture gesture;
  // The soft-key texts of list mode, kept while the menu shows its own.
  std::array<std::u16string, 2> softKeyTexts;

  bool menuOpen = false;
  ListModel* menuModel = nullptr;  // the owner's; null shows emptyModel

  ListModel& list() { return model ? *model : emptyModel; }
  ListModel& menu() { return menuModel ? *menuModel : emptyModel; }
  ListLayout layout() const;
  // Forgets everything about the window; the setup and the panel stay.
  void clearWindow();
};

ListWindowState& state();

// Tells the owner through a copy of its callback, which may replace or
// destroy the record's own copy while it runs.
void notify(platform::Window window, ListNotification code);
void repaint(platform::Window window);

void keyDown(platform::Window window, uint32_t key);
void stylus(platform::Window window, uint32_t message, intptr_t point);

}  // namespace qv::lists::detail
