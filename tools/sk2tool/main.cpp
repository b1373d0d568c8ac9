// sk2tool: the skin compiler. Builds .sk2 skin files from a JSON source and
// PNG pictures, unpacks them back, and shows what the player makes of one.
//
//   sk2tool build [--scale N] [--files DIR] SKIN.json OUT.sk2
//   sk2tool unpack IN.sk2 DIR
//   sk2tool info IN.sk2
//   sk2tool render [--look normal|pressed|active|activePressed] [--held] IN.sk2 OUT.png
//   sk2tool render-list [--menu] [--from ROW] IN.sk2 OUT.png
//
// Exit codes: 0 done, 1 a file was refused or could not be made, 2 usage.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/png_writer.h"
#include "skin/skin_format.h"
#include "skin/skin_loader.h"
#include "skin/skin_model.h"
#include "skin_info.h"
#include "skin_json.h"
#include "skin_render.h"
#include "util/utf.h"

namespace qv::sk2tool {
namespace {

// Exit status for wrong usage. failure() returns 1 for refused or unwritable files.
constexpr int kUsage = 2;

int usage() {
  std::cerr << "usage:\n"
               "  sk2tool build [--scale N] [--files DIR] SKIN.json OUT.sk2\n"
               "  sk2tool unpack IN.sk2 DIR\n"
               "  sk2tool info IN.sk2\n"
               "  sk2tool render [--look normal|pressed|active|activePressed] [--held] IN.sk2 "
               "OUT.png\n"
               "  sk2tool render-list [--menu] [--from ROW] IN.sk2 OUT.png\n";
  return kUsage;
}

int failure(const std::string& message) {
  std::cerr << "sk2tool: " << message << "\n";
  return 1;
}

// Prints the messages the player would show.
class PrintedMessages : public skin::SkinMessages {
 public:
  // The message kind is ignored, and every message goes to stderr with the tool's prefix.
  void show(skin::MessageKind, std::u16string_view text) override {
    std::cerr << "sk2tool: " << util::toUtf8(text) << "\n";
  }
};

// Reads in binary mode. It fails only when the file cannot be opened or the stream ends up bad, so
// an empty file reads as zero bytes.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The skin as the player loads it, with the player's messages on refusal.
bool loadAsPlayer(const std::string& path, skin::Skin& skin) {
  PrintedMessages messages;
  return skin::loadSkin(skin, messages, util::fromUtf8(path), false);
}

int build(std::vector<std::string> args) {
  BuildOptions options;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scale" && i + 1 < args.size()) {
      // atoi gives 0 for text that is not a number, so "--scale x" is caught below by the scale <
      // 1 check and goes to usage.
      options.scale = std::atoi(args[++i].c_str());
    } else if (args[i] == "--files" && i + 1 < args.size()) {
      options.filesFolder = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2 || options.scale < 1) return usage();
  skin::SkinFile file;
  std::string error;
  if (!buildSkinFromJson(files[0], options, file, error)) return failure(error);
  const std::vector<uint8_t> bytes = skin::writeSkinFile(file);
  // This check comes after encoding but before the output file is opened, so a skin with no
  // background picture never creates OUT.sk2.
  if (!skin::Skin(file).hasFace()) return failure(files[0] + ": the background picture is missing");
  std::ofstream out(files[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Checking the stream after close() catches failures from both the write and the close.
  out.close();
  if (!out) return failure("cannot write " + files[1]);
  return 0;
}

int unpack(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage();
  std::vector<uint8_t> bytes;
  if (!readFile(args[0], bytes)) return failure("cannot read " + args[0]);
  skin::SkinFile file;
  // keepUnusedPictures keeps pictures the player would not use, so the unpacked folder holds
  // everything in the file.
  if (skin::parseSkinFile(bytes, file, {.keepUnusedPictures = true}) != skin::SkinParseResult::Ok)
    return failure(args[0] + ": not a skin file of version 2000");
  // A truncated file is still unpacked, with a warning giving the byte where reading stopped.
  if (file.truncated)
    std::cerr << "sk2tool: warning: " << args[0] << " ends early (at byte " << file.truncatedAt
              << "); the unpacked skin holds what was read\n";
  std::string error;
  if (!unpackSkinToFolder(file, args[1], error)) return failure(error);
  return 0;
}

int info(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage();
  skin::Skin player;
  // Loaded the player's way first, so a skin the player refuses shows the player's messages and
  // exits 1 before anything is described.
  if (!loadAsPlayer(args[0], player)) return 1;
  std::vector<uint8_t> bytes;
  skin::SkinFile file;
  // Parsed again from the raw bytes, keeping unused pictures, so describeSkin sees the whole file
  // alongside the Skin built from it.
  if (!readFile(args[0], bytes) ||
      skin::parseSkinFile(bytes, file, {.keepUnusedPictures = true}) != skin::SkinParseResult::Ok)
    return failure("cannot read " + args[0]);
  describeSkin(file, skin::Skin(file), std::cout);
  return 0;
}

int render(const std::vector<std::string>& args, bool list) {
  FaceRenderOptions options;
  bool menu = false;
  int firstRow = 0;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    // The list flag decides which options are accepted. An option meant for the other mode falls
    // through to the '-' check and goes to usage.
    if (!list && args[i] == "--look" && i + 1 < args.size()) {
      const std::string look = args[++i];
      if (look == "normal")
        options.look = skin::Look::Normal;
      else if (look == "pressed")
        options.look = skin::Look::Pressed;
      else if (look == "active")
        options.look = skin::Look::Active;
      else if (look == "activePressed")
        options.look = skin::Look::ActivePressed;
      else
        return usage();
    } else if (!list && args[i] == "--held") {
      options.ringHeld = true;
      options.wheelAngle = 0.13;
    } else if (list && args[i] == "--menu") {
      menu = true;
    } else if (list && args[i] == "--from" && i + 1 < args.size()) {
      // atoi gives 0 for text that is not a number, so a bad ROW starts the list at row 0.
      firstRow = std::atoi(args[++i].c_str());
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage();
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return usage();
  skin::Skin skin;
  if (!loadAsPlayer(files[0], skin)) return 1;
  const platform::Surface picture =
      list ? renderList(skin, menu, firstRow) : renderFace(skin, options);
  if (!platform::savePng(picture, files[1])) return failure("cannot write " + files[1]);
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  // Everything after the command word goes to the command's own parser.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "build") return build(args);
  if (command == "unpack") return unpack(args);
  if (command == "info") return info(args);
  if (command == "render") return render(args, false);
  if (command == "render-list") return render(args, true);
  return usage();
}

}  // namespace
}  // namespace qv::sk2tool

int main(int argc, char** argv) {
  return qv::sk2tool::run(argc, argv);
}
