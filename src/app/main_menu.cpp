#include "app/main_menu.h"

#include <array>
#include <string_view>

#include "skin/skin_model.h"

namespace qv::app {

namespace {

struct RowSpec {
  std::u16string_view text;
  int32_t icon;
  bool solidLineBelow;  // closes a group
};

constexpr std::array<RowSpec, kMainMenuRowCount> kRows = {{
    {u"Media browser", skin::icon::MediaBrowser, false},
    {u"Equalizer", skin::icon::Equalizer, true},
    {u"Shuffle", skin::icon::Shuffle, false},
    {u"Repeat", skin::icon::Repeat, true},
    {u"Sleep mode", skin::icon::SleepMode, true},
    {u"Settings", skin::icon::Settings, false},
    {u"Skin selector", skin::icon::SkinSelector, true},
    {u"About...", skin::icon::About, true},
    {u"Blank screen", skin::icon::BlankScreen, false},
    {u"Exit", skin::icon::Exit, false},
}};

}  // namespace

lists::ListModel makeMainMenu() {
  lists::ListModel menu;
  for (const RowSpec& row : kRows)
    menu.items.push_back({row.icon, std::u16string(row.text), false, row.solidLineBelow, false});
  return menu;
}

void setMenuCheck(lists::ListModel& menu, MainMenuRow row, bool checked) {
  const auto index = static_cast<int32_t>(row);
  if (menu.holds(index)) menu.items[static_cast<size_t>(index)].checked = checked;
}

}  // namespace qv::app
