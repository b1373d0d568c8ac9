/*
 * Forwards each device request to the current UiSession when one exists, and gives a neutral
 * answer when none does: an empty size, power reported on, and calls that do nothing. Local time
 * and the random numbers need no session. The generator is one process-wide mt19937, seeded once
 * from std::random_device and shared behind a mutex.
 */
#include "platform/screen/device_services.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <random>

#include "platform/screen/ui_session.h"

namespace qv::platform {

namespace {

std::mutex g_randomMutex;  // guards g_random; any thread
std::mt19937 g_random{static_cast<uint32_t>(std::random_device{}())};

}  // namespace

Size screenSize() {
  UiSession* s = UiSession::current();
  return s ? s->screen().deviceSize() : Size{};
}

Font systemFont(bool clearType) {
  // Without a session the width is 0, so the 240 fallback gives the 13-pixel base. At width 480
  // the size is 13*480/240 = 26, and at width 10 it is 13*10/240 = 0, which max raises to 1.
  const int width = screenSize().width > 0 ? screenSize().width : 240;
  return Font::create(std::max(1, 13 * width / 240), kWeightNormal, clearType);
}

bool displaySupportsPowerManagement() {
  return UiSession::current() != nullptr;
}

void setDisplayPower(bool on) {
  if (UiSession* s = UiSession::current()) s->setDisplayPower(on);
}

bool displayPowerOn() {
  UiSession* s = UiSession::current();
  // With no session the display reads as on.
  return !s || s->displayOn();
}

void lockKeysWhileDark(bool locked) {
  if (UiSession* s = UiSession::current()) s->lockKeysWhileDark(locked);
}

void swapControllerConfirmButtons(bool swapped) {
  if (UiSession* s = UiSession::current()) s->screen().setControllerConfirmSwapped(swapped);
}

void resetIdleTimer() {
  if (UiSession* s = UiSession::current()) s->resetIdleTimer();
}

LocalTime localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int32_t randomNumber() {
  std::lock_guard lock(g_randomMutex);
  // Masking off the top bit keeps the value within 0..0x7FFFFFFF, so the cast to int32_t never
  // turns it negative.
  return static_cast<int32_t>(g_random() & 0x7FFFFFFF);
}

void seedRandom(uint32_t seed) {
  std::lock_guard lock(g_randomMutex);
  g_random.seed(seed);
}

}  // namespace qv::platform
