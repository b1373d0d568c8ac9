// Quorvane's entry point: one running instance per program folder and
// user, the main window, and the message loop until the window is gone.
// Files and folders named on the command line are opened, here or by the
// player already running.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/state_folders.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/files.h"
#include "platform/system/single_instance.h"
#include "platform/system/user_folders.h"
#include "sources/standard_sources.h"
#include "util/utf.h"

namespace {

using namespace qv;

std::unique_ptr<engine::Player> makePlayer(const std::u16string& pluginFolder) {
  return engine::Player::create({platform::makeSdlAudioBackend(),
                                 sources::makeStandardSources({.pluginFolder = pluginFolder})});
}

// The arguments as absolute paths, byte for byte: the working folder is the
// second start's, not the running player's.
std::vector<std::u16string> filesToOpen(int argc, char** argv) {
  std::vector<std::u16string> files;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') files.push_back(platform::absolutePath(util::fromUtf8(argv[i])));
  return files;
}

int run(const std::vector<std::u16string>& files) {
  const app::StateFolders folders = app::findStateFolders();
  // A second start hands its files to the running one (or asks it to come
  // to the front) and ends.
  std::vector<std::string> request;
  for (const std::u16string& file : files) request.push_back(util::toUtf8(file));
  platform::SingleInstance::Claim claim = platform::SingleInstance::Claim::Failed;
  std::unique_ptr<platform::SingleInstance> instance =
      platform::SingleInstance::claim(util::toUtf8(folders.programFolder), claim, request);
  if (claim == platform::SingleInstance::Claim::Second) return 0;

  std::unique_ptr<platform::UserInterface> ui = platform::UserInterface::open({});
  if (!ui) {
    std::fputs(
        "Quorvane: there is no screen to show the player on (no display could be "
        "reached).\n",
        stderr);
    return platform::kNoDisplayExitCode;
  }
  app::makeStateFolders(folders);
  int32_t code = 0;
  {
    app::MainWindowSetup setup;
    setup.folders = folders;
    setup.firstBrowserFolder = app::findMusicFolder();
    setup.openAtStart = files;
    setup.makePlayer = [&folders] { return makePlayer(folders.pluginFolder); };
    setup.mediaControls = true;
    app::MainWindow mainWindow(std::move(setup));
    if (!mainWindow.create()) return 0;
    const platform::Window window = mainWindow.window();
    if (instance)
      instance->listen([window, &mainWindow](std::vector<std::string> paths) {
        if (paths.empty()) {
          platform::postMessage(window, platform::MsgBringToFront);
          return;
        }
        std::vector<std::u16string> files16;
        for (const std::string& path : paths) files16.push_back(util::fromUtf8(path));
        mainWindow.openLater(std::move(files16));
        platform::postMessage(window, platform::MsgBringToFront);
      });
    code = platform::runMessageLoop();
    // Stop answering before the windows and the screen go: the listener
    // hands files to mainWindow.
    instance.reset();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  return run(filesToOpen(argc, argv));
}
