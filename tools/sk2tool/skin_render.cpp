/*
 * Paints preview pictures of a skin without a running player. renderFace builds a face on the
 * skin, driven by PreviewActions, which report a fixed playing track. It fills sample texts and
 * the volume and position displays, then applies the requested look through setLooks, which
 * changes the skin's elements, and paints once. renderList paints the list window by hand from the
 * skin's list colours, metrics and icons, with one row per icon drawn through drawRows. With menu
 * set, it draws the main menu rows on a separate panel surface and copies that panel over the
 * list.
 */
#include "skin_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "face/face.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/text.h"
#include "skin_names.h"
#include "util/utf.h"

namespace qv::sk2tool {

namespace {

using platform::Colour;
using platform::Rect;
using platform::Surface;
using skin::SkinBitmap;
using skin::SkinElement;

Colour colourOf(uint32_t value) {
  return platform::colourFromValue(value);
}

// icon is an index into the skin's icon table. checked draws a fill in the icon column, solid
// takes effect only in menus, and arrow adds the arrow icon at the right.
struct Row {
  int32_t icon;
  std::u16string text;
  bool checked = false;
  bool solid = false;
  bool arrow = false;
};

// Shared by every drawRows call for one picture. It holds the skin by reference, so the skin must
// outlive it.
struct ListLook {
  const skin::Skin& skin;
  int rowHeight, iconSize;
  platform::Font font;
};

// The copy is keyed and clipped to the skin's icon size, so a larger picture shows only its
// top-left part. A missing icon draws nothing.
void drawIcon(Surface& target, const skin::Skin& skin, int32_t index, int x, int y) {
  const SkinBitmap* icon = skin.icon(index);
  if (!icon) return;
  const int size = skin.iconSize();
  target.copyKeyed(icon->surface,
                   Rect::fromSize(x, y, std::min(size, icon->width), std::min(size, icon->height)),
                   Rect{0, 0, std::min(size, icon->width), std::min(size, icon->height)});
}

// Rows from top, as the list window and the menu panel draw them.
void drawRows(Surface& target, const ListLook& look, const std::vector<Row>& rows, int top,
              int width, int textLeft, int selected, bool menu) {
  const skin::Skin& skin = look.skin;
  const int r = look.rowHeight, s = look.iconSize;
  platform::TextFormat format;
  format.vertical = platform::VAlign::Centre;
  format.wordEllipsis = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row i starts r * i below top. Drawing stops at the first row that starts below the surface's
    // bottom edge.
    const int y = top + r * static_cast<int>(i);
    if (y > target.height()) break;
    const bool isSelected = static_cast<int>(i) == selected;
    if (isSelected)
      target.fill(Rect{0, y + (i > 0 ? 1 : 0), width, y + r},
                  colourOf(skin.listColour(skin::colour::SelectedFill)));
    if (rows[i].checked)
      target.fill(Rect{2, y + 2, r - 2, y + r - 2},
                  colourOf(skin.listColour(skin::colour::CheckFill)));
    // The icon is centred in the r-wide column: with r 20 and s 16, it lands at x 2 and y + 2.
    drawIcon(target, skin, rows[i].icon, (r - s) / 2, y + (r - s) / 2);
    int textRight = width - 5;
    // The arrow needs the arrow icon present and more than two icons in the table. The text then
    // ends 6 pixels before the arrow; without it, the text ends 5 pixels from the right edge.
    if (rows[i].arrow && skin.icon(skin::icon::Arrow) && skin.iconCount() > 2) {
      drawIcon(target, skin, skin::icon::Arrow, width - s - 4, y + (r - s) / 2);
      textRight = width - s - 6;
    }
    platform::drawText(
        target, look.font, rows[i].text, Rect{textLeft, y, textRight, y + r}, format,
        colourOf(skin.listColour(isSelected ? skin::colour::SelectedText : skin::colour::Text)));
    // The separator lies on the row's bottom edge. The pen's second flag is set on every row
    // except solid rows in a menu.
    platform::drawLine(
        target, {0, y + r}, {width, y + r},
        {colourOf(skin.listColour(skin::colour::Separator)), !(menu && rows[i].solid)});
  }
}

}  // namespace

namespace {

// The state a preview face shows: a track well under way on a short playlist.
class PreviewActions : public face::FaceActions {
 public:
  // Keeps a reference to options, so they must outlive these actions and the face that uses them.
  explicit PreviewActions(const FaceRenderOptions& options) : options_(options) {}
  engine::PlayerState playerState() const override { return engine::PlayerState::Playing; }
  int32_t playerPosition() override {
    // The position is progress times a 240000 ms track, truncated: 0.35 gives 84000 ms.
    return static_cast<int32_t>(kDurationMs * options_.progress);
  }
  int32_t playerDuration() override { return kDurationMs; }
  // The volume is a percentage, truncated: 0.7 gives 70.
  int32_t volume() const override { return static_cast<int32_t>(options_.volume * 100); }
  int32_t entryCount() const override { return 3; }
  int32_t currentEntry() const override { return 1; }
  // Commands, seeks, volume changes and timers do nothing, since the face is painted only once.
  void runCommand(int32_t) override {}
  void setPlayerVolume(int32_t) override {}
  void setVolume(int32_t) override {}
  void seek(int32_t) override {}
  void stopPositionTimer() override {}
  void startPositionTimer() override {}
  void chooseEntry(int32_t) override {}
  void repaint() override {}

 private:
  static constexpr int32_t kDurationMs = 240000;
  const FaceRenderOptions& options_;
};

// Every button and wheel in the look asked for, through the elements' press
// states and the indicators, as a tap and the player would set them.
void setLooks(skin::Skin& skin, face::Face& face, const FaceRenderOptions& options) {
  // Active and ActivePressed switch all six indicators on; Normal and Pressed switch them off.
  const bool active =
      options.look == skin::Look::Active || options.look == skin::Look::ActivePressed;
  const bool pressed =
      options.look == skin::Look::Pressed || options.look == skin::Look::ActivePressed;
  for (face::Indicator indicator :
       {face::Indicator::AtFirst, face::Indicator::AtLast, face::Indicator::Playing,
        face::Indicator::ShuffleOn, face::Indicator::RepeatOn, face::Indicator::SleepOn})
    face.setIndicator(indicator, active);
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    SkinElement& e = skin.element(i);
    // Buttons are set to Pressed only in the pressed looks; otherwise their press state is left as
    // it is.
    if (e.kind() == skin::ElementKind::Button && pressed)
      e.pressState = static_cast<int32_t>(skin::PressState::Pressed);
    if (e.kind() != skin::ElementKind::Wheel) continue;
    // A held ring wins over the look: the wheel is pressed at wheelAngle. Otherwise, a pressed
    // look presses only the wheel's centre.
    if (options.ringHeld) {
      e.pressState = static_cast<int32_t>(skin::PressState::Pressed);
      e.angle = options.wheelAngle;
    } else if (pressed) {
      e.pressState = static_cast<int32_t>(skin::PressState::WheelCentre);
    }
  }
}

}  // namespace

Surface renderFace(skin::Skin& skin, const FaceRenderOptions& options) {
  PreviewActions actions(options);
  face::Face face(skin, actions);
  face.clearTables();
  face.setText(face::TextSlot::TitleText, u"Northern Lights Over the Harbour");
  face.setText(face::TextSlot::ArtistText, u"The Quiet Coast");
  face.setText(face::TextSlot::ClockText, u"21:07");
  // The displays take the values the actions report: with default options, 70, and 84000 of 240000
  // ms.
  face.updateVolumeDisplay(actions.volume());
  face.updatePositionDisplay(actions.playerPosition(), actions.playerDuration());
  // The looks are set after the texts and displays, just before the full redraw and the single
  // paint.
  setLooks(skin, face, options);
  Surface picture(skin.faceWidth(), skin.faceHeight());
  face.markFullRedraw();
  face.paint(picture, true);
  return picture;
}

Surface renderList(const skin::Skin& skin, bool menu, int firstRow) {
  // t0 is the title bar height and r the row height. r is also the width of the icon column.
  const int w = skin.faceWidth(), h = skin.faceHeight();
  const int t0 = skin.listMetric(skin::metric::TitleHeight);
  const int r = skin.listMetric(skin::metric::RowHeight);
  Surface list(w, h);
  list.fill(Rect{0, t0, w, h}, colourOf(skin.listColour(skin::colour::Background)));
  // The icon column runs the full height, and the title bar later covers its top.
  list.fill(Rect{0, 0, r, h}, colourOf(skin.listColour(skin::colour::IconColumn)));
  const ListLook look{
      skin, r, skin.iconSize(),
      platform::Font::create(skin.listMetric(skin::metric::ItemFontHeight),
                             skin.listMetric(skin::metric::ItemBold) == 1 ? platform::kWeightBold
                                                                          : platform::kWeightNormal,
                             true)};
  std::vector<Row> rows;
  // Makes one row per icon from firstRow (a negative value counts as 0) up to skin::icon::Count,
  // with text such as "2 arrow". Icon 1 and icon firstRow + 1 are checked; icon 0 and icon
  // firstRow carry the arrow.
  for (int32_t i = std::max(firstRow, 0); i < skin::icon::Count; ++i)
    rows.push_back({i, util::fromUtf8(std::to_string(i) + " " + iconName(static_cast<size_t>(i))),
                    i == 1 || i == firstRow + 1, false, i == 0 || i == firstRow});
  // The third row drawn, icon firstRow + 2, is selected. Text starts 6 pixels right of the icon
  // column.
  drawRows(list, look, rows, t0, w, r + 6, 2, false);
  // The title bar is filled after the column, so it covers the column's top t0 pixels.
  list.fill(Rect{0, 0, w, t0}, colourOf(skin.listColour(skin::colour::TitleBackground)));
  platform::drawLine(list, {0, t0}, {w, t0}, {colourOf(skin.listColour(skin::colour::Separator))});
  // The scroll mark is a circle of radius w / 35, 6 pixels for w 240, centred on the title bar's
  // bottom-right corner. Only its left half falls on the surface.
  const int mark = w / 35;
  platform::drawEllipse(list, Rect{w - mark, t0 - mark, w + mark, t0 + mark}, {},
                        colourOf(static_cast<uint32_t>(skin.listMetric(skin::metric::ScrollMark))));
  platform::TextFormat titleFormat;
  titleFormat.horizontal = platform::HAlign::Right;
  titleFormat.vertical = platform::VAlign::Centre;
  platform::drawText(list,
                     platform::Font::create(skin.listMetric(skin::metric::TitleFontHeight),
                                            skin.listMetric(skin::metric::TitleBold) == 1
                                                ? platform::kWeightBold
                                                : platform::kWeightNormal,
                                            true),
                     u"/Music/Albums/", Rect{5, 0, w - 5, t0}, titleFormat,
                     colourOf(skin.listColour(skin::colour::TitleText)));
  if (!menu) return list;

  // The panel is inset one twentieth on each side: w 240 gives left 12 and right 228. It is framed
  // by a 2-pixel SelectedFill border.
  const Rect panel{w / 20, h / 20, w * 19 / 20, h * 19 / 20};
  list.fill(Rect{panel.left - 2, panel.top - 2, panel.right + 2, panel.bottom + 2},
            colourOf(skin.listColour(skin::colour::SelectedFill)));
  // The menu rows are drawn on their own panel-sized surface, so they clip to the panel and start
  // at its top, before the surface is copied in.
  Surface inner(panel.width(), panel.height());
  inner.fill(colourOf(skin.listColour(skin::colour::Background)));
  inner.fill(Rect{0, 0, r, panel.height()}, colourOf(skin.listColour(skin::colour::IconColumn)));
  // Each row names the icon number it shows. Shuffle is checked, and the rows marked solid get the
  // other separator pen.
  const std::vector<Row> mainMenu = {{3, u"Media browser"},
                                     {4, u"Equalizer", false, true},
                                     {5, u"Shuffle", true},
                                     {6, u"Repeat", false, true},
                                     {7, u"Sleep mode", false, true},
                                     {8, u"Settings"},
                                     {38, u"Skin selector", false, true},
                                     {9, u"About...", false, true},
                                     {10, u"Blank screen"},
                                     {11, u"Exit"}};
  // Row index 5, Settings, is selected. Text starts 4 pixels right of the icon column.
  drawRows(inner, look, mainMenu, 0, panel.width(), r + 4, 5, true);
  list.copyFrom(inner, panel.left, panel.top);
  return list;
}

}  // namespace qv::sk2tool
