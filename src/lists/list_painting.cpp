#include "lists/list_painting.h"

#include <algorithm>
#include <cmath>

#include "lists/list_rows.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text.h"

namespace qv::lists {

namespace {

// Title heights beyond this many pixels either way count as this many, so the
// layout's sums stay within int.
constexpr int kMaxTitleHeight = 32767;
// The text rectangles start this far in from the left edge (title) and the
// icon column (rows), and end this far from the right edge.
constexpr int kTitleInset = 5;
constexpr int kRowTextGap = 6;

platform::Colour listColour(const skin::Skin& skin, size_t index) {
  return platform::colourFromValue(skin.listColour(index));
}

// A double result of the indicator's arithmetic as a pixel; far-off values
// (a scroll an owner set outside the list) stay far off without overflowing.
int toPixel(double value) {
  constexpr double kLimit = 1 << 24;
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

int drawRows(platform::Surface& picture, const skin::Skin& skin, const ListModel& model,
             const ListLayout& layout, bool clearType) {
  const int64_t r = layout.rowHeight;
  const RowStyle style{skin,         rowFont(skin, clearType),       layout.rowHeight,
                       layout.width, layout.rowHeight + kRowTextGap, false};
  const int64_t scroll = model.scroll;
  // Rows scrolled entirely under the title bar are not visited at all.
  const int64_t first = scroll < 0 ? -scroll / r : 0;
  int visited = 0;
  for (int64_t i = first; i < model.count(); ++i) {
    ++visited;
    const int64_t offset = scroll + r * i;
    if (offset > int64_t{layout.height} - layout.titleHeight) break;  // below the face
    if (offset + r <= 0) continue;
    const auto row = static_cast<int32_t>(i);
    drawRow(picture, style, model.items[static_cast<size_t>(row)], row, row == model.selected,
            static_cast<int>(layout.titleHeight + offset));
  }
  return visited;
}

void drawTitleBar(platform::Surface& picture, const skin::Skin& skin, const ListLayout& layout) {
  const int t0 = layout.titleHeight;
  picture.fill({0, 0, layout.width, t0}, listColour(skin, skin::colour::TitleBackground));
  platform::drawLine(picture, {0, t0}, {layout.width, t0},
                     platform::Pen{listColour(skin, skin::colour::Separator), false});
}

void drawScrollMark(platform::Surface& picture, const skin::Skin& skin, const ListModel& model,
                    const ListLayout& layout) {
  const int r = layout.markRadius();
  const int y = scrollMarkY(model, layout);
  const platform::Rect box{layout.width - r, y - r, layout.width + r, y + r};
  const auto colour = static_cast<uint32_t>(skin.listMetric(skin::metric::ScrollMark));
  platform::drawEllipse(picture, box, std::nullopt, platform::colourFromValue(colour));
}

// Right-aligned on one line: a title wider than the bar shows its end.
void drawTitle(platform::Surface& picture, const skin::Skin& skin, const ListModel& model,
               const ListLayout& layout, bool clearType) {
  const bool bold = skin.listMetric(skin::metric::TitleBold) == 1;
  const platform::Font font =
      platform::Font::create(skin.listMetric(skin::metric::TitleFontHeight),
                             bold ? platform::kWeightBold : platform::kWeightNormal, clearType);
  platform::TextFormat format;
  format.horizontal = platform::HAlign::Right;
  format.vertical = platform::VAlign::Centre;
  const platform::Rect rect{kTitleInset, 0, layout.width - kTitleInset, layout.titleHeight};
  platform::drawText(picture, font, model.title, rect, format,
                     listColour(skin, skin::colour::TitleText));
}

}  // namespace

ListLayout ListLayout::of(const skin::Skin& skin) {
  ListLayout layout;
  layout.width = skin.faceWidth();
  layout.height = skin.faceHeight();
  layout.titleHeight =
      std::clamp(skin.listMetric(skin::metric::TitleHeight), -kMaxTitleHeight, kMaxTitleHeight);
  layout.rowHeight = usableRowHeight(skin.listMetric(skin::metric::RowHeight));
  return layout;
}

int scrollMarkY(const ListModel& model, const ListLayout& layout) {
  const int64_t t0 = layout.titleHeight;
  const int64_t span = layout.height - int64_t{layout.rowHeight} * model.count() - t0;
  // Rows that exactly fill the list leave nothing to scroll: the top.
  if (span == 0) return layout.titleHeight;
  const double fraction = static_cast<double>(model.scroll) / static_cast<double>(span);
  return toPixel(static_cast<double>(t0) +
                 fraction * static_cast<double>(int64_t{layout.height} - t0));
}

int32_t scrollForMark(const ListModel& model, const ListLayout& layout, int y) {
  const int64_t t0 = layout.titleHeight;
  const int64_t list = layout.height - t0;
  if (list == 0) return model.scroll;
  const int64_t span = layout.height - int64_t{layout.rowHeight} * model.count() - t0;
  const double scroll =
      (static_cast<double>(y - t0) / static_cast<double>(list)) * static_cast<double>(span);
  constexpr double kLowest = static_cast<double>(INT32_MIN);
  constexpr double kHighest = static_cast<double>(INT32_MAX);
  return static_cast<int32_t>(std::clamp(scroll, kLowest, kHighest));
}

int paintList(platform::Surface& target, const skin::Skin& skin, const ListModel& model,
              bool clearType) {
  const ListLayout layout = ListLayout::of(skin);
  if (layout.width <= 0 || layout.height <= 0) return 0;
  platform::Surface picture(layout.width, layout.height);
  picture.fill({0, layout.titleHeight, layout.width, layout.height},
               listColour(skin, skin::colour::Background));
  picture.fill({0, 0, layout.rowHeight, layout.height}, listColour(skin, skin::colour::IconColumn));
  const int visited = drawRows(picture, skin, model, layout, clearType);
  drawTitleBar(picture, skin, layout);
  drawScrollMark(picture, skin, model, layout);
  drawTitle(picture, skin, model, layout, clearType);
  target.copyFrom(picture, 0, 0);
  return visited;
}

}  // namespace qv::lists
