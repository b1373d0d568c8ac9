// quorvane-ui-demo: one window drawn with the platform's surfaces, lines,
// ellipses, colour-keyed pictures and text, to look at the drawing on a
// desktop, under Xvfb, or headless.
//
//   quorvane-ui-demo [--headless] [--png FILE] [--seconds N]
//
// --png saves the screen (and FILE.window.png, the desktop window at its zoom)
// after the first paint and ends; --seconds ends after
// N seconds (for measuring what an idle window costs). F1 or "Exit" ends.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/drawing.h"
#include "platform/graphics/text.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"

using namespace qv::platform;

namespace {

constexpr uint32_t kCommandExit = 1;
constexpr uint32_t kCommandShot = 2;
constexpr uint32_t kTimerQuit = 1;

std::string g_png;

// A 16 x 16 note sign on magenta, as a skin stores its pictures: bottom-up 5-5-5.
Surface notePicture() {
  const char* rows[16] = {
      "................", "........XXXXXX..", "........XOOOOX..", "........XXXXXX..",
      "........X....X..", "........X....X..", "........X....X..", "........X....X..",
      "........X....X..", "........X....X..", "....XXXXX..XXXX.", "...XOOOOX.XOOOX.",
      "...XOOOOX.XOOOX.", "....XXXX...XXX..", "................", "................"};
  std::vector<uint8_t> data;
  for (int y = 15; y >= 0; --y)
    for (int x = 0; x < 16; ++x) {
      const char c = rows[y][x];
      const uint16_t p = c == 'X' ? 0x0000 : c == 'O' ? 0x03E0 : 0x7C1F;  // black, green, magenta
      data.push_back(static_cast<uint8_t>(p & 0xFF));
      data.push_back(static_cast<uint8_t>(p >> 8));
    }
  return *Surface::fromBottomUp555(16, 16, data);
}

void paintDemo(Surface& s) {
  s.fill(kWhite);
  TextFormat left;
  left.vertical = VAlign::Centre;
  int y = 2;
  for (int h : {10, 13, 16, 20}) {
    drawText(s, Font::create(h, kWeightNormal, false),
             u"Aliased " + std::u16string(1, u'0' + h / 10) + std::u16string(1, u'0' + h % 10),
             {4, y, 118, y + h}, left, kBlack);
    drawText(s, Font::create(h, kWeightNormal, true), u"ClearType", {122, y, 236, y + h}, left,
             {0, 0, 160});
    y += h + 2;
  }
  drawText(s, Font::create(16, kWeightBold, true), u"Bold & no prefix", {4, y, 236, y + 16}, left,
           {160, 0, 0});
  y += 20;

  TextFormat wrapped;
  wrapped.wordWrap = true;
  wrapped.wordEllipsis = true;
  const Rect box{4, y, 120, y + 40};
  drawRectangle(s, box.offset(0, 0), Pen{{180, 180, 180}}, std::nullopt);
  drawText(s, Font::create(13, kWeightNormal, true),
           u"Some Band - A very long song title that does not fit in three lines", box, wrapped,
           kBlack);
  TextFormat centred;
  centred.horizontal = HAlign::Centre;
  centred.vertical = VAlign::Centre;
  centred.wordWrap = true;
  drawText(s, Font::create(12, kWeightNormal, true), u"Pre\ramp", {124, y, 164, y + 40}, centred,
           kBlack);
  y += 46;

  for (int i = 0; i < 5; ++i)
    drawLine(s, {4, y + 4 * i}, {116, y + 4 * i}, Pen{{160, 160, 160}, i % 2 == 1});
  drawLine(s, {124, y}, {236, y + 18}, Pen{{200, 0, 0}});
  drawLine(s, {124, y + 18}, {236, y}, Pen{{0, 120, 0}, true});
  y += 24;

  drawRectangle(s, {4, y, 60, y + 36}, Pen{{200, 200, 200}}, Colour{230, 230, 230});
  drawEllipse(s, {64, y, 120, y + 36}, Pen{{60, 60, 60}}, Colour{200, 100, 100});
  drawEllipse(s, {124, y, 160, y + 36}, Pen{{0, 0, 0}}, std::nullopt);
  drawEllipse(s, {164, y + 4, 192, y + 32}, std::nullopt, Colour{100, 120, 150});
  y += 40;

  // The note, keyed over a striped band, at its size and stretched twice.
  for (int x = 0; x < 240; x += 8) s.fill({x, y, x + 4, y + 36}, {250, 220, 120});
  const Surface note = notePicture();
  s.copyKeyed(note, 8, y + 10);
  s.copyKeyed(note, {40, y + 2, 72, y + 34}, note.bounds());
  s.stretchFrom(note, {90, y + 2, 122, y + 34}, note.bounds());  // unkeyed, for comparison
}

intptr_t demoProcedure(Window w, uint32_t message, uintptr_t first, intptr_t second) {
  switch (message) {
    case MsgCreate:
      createSoftKeyBar(w, {{SoftKey{kCommandExit, u"Exit"}, SoftKey{kCommandShot, u"Screenshot"}}});
      return 0;
    case MsgPaint: {
      PaintScope paint(w);
      if (paint.surface()) paintDemo(*paint.surface());
      return 0;
    }
    case MsgCommand:
      if (commandId(first) == kCommandExit) destroyWindow(w);
      if (commandId(first) == kCommandShot && !g_png.empty()) saveScreenPng(g_png);
      return 0;
    case MsgTimer:
      if (first == kTimerQuit) destroyWindow(w);
      return 0;
    case MsgDestroy:
      postQuit(0);
      return 0;
    default:
      return defaultProcedure(w, message, first, second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  UiOptions options;
  int seconds = 0;
  bool shotAndExit = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      options.headless = true;
    } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      g_png = argv[++i];
      shotAndExit = true;
    } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--png FILE] [--seconds N]\n", argv[0]);
      return 2;
    }
  }
  auto ui = UserInterface::open(options);
  if (!ui) {
    std::fprintf(stderr, "quorvane-ui-demo: no screen\n");
    return 1;
  }
  registerClass({u"WndDemoClass", demoProcedure, kWhite, 101});
  const Window w = createWindow(u"WndDemoClass", u"UI demo");
  if (w == kNoWindow) return 1;
  Rect r = windowRect(w);
  r.bottom -= softKeyBarHeight();
  moveWindow(w, r);
  updateWindow(w);
  if (shotAndExit) {
    pumpMessages();
    // The device screen, and beside it what the desktop window shows at its zoom.
    const bool saved = saveScreenPng(g_png);
    saveWindowPng(g_png + ".window.png");
    std::printf("%s %s\n", saved ? "saved" : "could not save", g_png.c_str());
    return saved ? 0 : 1;
  }
  if (seconds > 0) setTimer(w, kTimerQuit, static_cast<uint32_t>(seconds) * 1000);
  return runMessageLoop();
}
