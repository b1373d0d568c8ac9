// Quorvane's entry point: one running instance per program folder and
// user, the main window, and the message loop until the window is gone.

#include <cstdio>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/files.h"
#include "platform/system/single_instance.h"
#include "sources/standard_sources.h"
#include "util/utf.h"

namespace {

using namespace qv;

std::unique_ptr<engine::Player> makePlayer(const std::u16string& programFolder) {
  return engine::Player::create({platform::makeSdlAudioBackend(),
                                 sources::makeStandardSources({.pluginFolder = programFolder})});
}

int run() {
  const std::u16string folder = platform::programFolder();
  // A second start asks the running one to come to the front and ends.
  platform::SingleInstance::Claim claim = platform::SingleInstance::Claim::Failed;
  std::unique_ptr<platform::SingleInstance> instance =
      platform::SingleInstance::claim(util::toUtf8(folder), claim);
  if (claim == platform::SingleInstance::Claim::Second) return 0;

  std::unique_ptr<platform::UserInterface> ui = platform::UserInterface::open({});
  if (!ui) {
    std::fputs(
        "Quorvane: there is no screen to show the player on (no display could be "
        "reached).\n",
        stderr);
    return platform::kNoDisplayExitCode;
  }
  int32_t code = 0;
  {
    app::MainWindowSetup setup;
    setup.programFolder = folder;
    setup.makePlayer = [&folder] { return makePlayer(folder); };
    setup.mediaControls = true;
    app::MainWindow mainWindow(std::move(setup));
    if (!mainWindow.create()) return 0;
    const platform::Window window = mainWindow.window();
    if (instance)
      instance->listen([window] { platform::postMessage(window, platform::MsgBringToFront); });
    code = platform::runMessageLoop();
  }
  instance.reset();  // stop answering before the windows and the screen go
  return code;
}

}  // namespace

int main() {
  return run();
}
