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

// The class's own state: the setup registerListWindowClass was given and the
// menu panel placed by its skin. Kept by the window class (platform class
// state) and updated in place by a later registration, so a window's
// references to it stay good for the window's life.
struct ListWindowClassState {
  ListWindowClass setup;  // setup.skin is null while the class is not registered
  MenuPanel panel;        // over setup.skin, whose face size places it
  ListLayout layout() const;
};

// One list window's state, owned by the window (createListWindow hands it
// over) and found in its slot.
struct ListWindowState {
  explicit ListWindowState(ListWindowClassState& shared)
      : setup(shared.setup), panel(shared.panel), shared_(shared) {}

  const ListWindowClass& setup;
  MenuPanel& panel;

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
  ListLayout layout() const { return shared_.layout(); }
  // Forgets the owner's model and callback and the menu (the window is going).
  void clear();

 private:
  ListWindowClassState& shared_;
};

// The state of w, a window of the class; null once it is going.
ListWindowState* stateOf(platform::Window w);

// Tells the owner through a copy of its callback, which may replace or
// destroy the record's own copy while it runs.
void notify(platform::Window window, ListNotification code);
void repaint(platform::Window window);

void keyDown(ListWindowState& g, platform::Window window, uint32_t key);
void stylus(ListWindowState& g, platform::Window window, uint32_t message, intptr_t point);

}  // namespace qv::lists::detail
