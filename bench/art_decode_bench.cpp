// Time the user-interface thread spends showing a large album art picture: a
// 3000 x 3000 baseline Folder.jpg stretched into a 100 x 80 art box, decoded
// at full size and then stretched (the plain way) against decoded at the
// smallest libjpeg scale that still covers the box (what the player does).
// Run by hand: build/bench/art-decode-bench [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "art/album_art.h"
#include "skin/skin_builders.h"
#include "support/jpeg_builder.h"
#include "util/utf.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::platform::Colour;

constexpr int kSide = 3000;

// A photograph's worth of detail: smooth shapes with some grain, so the
// file's data is as large as a real cover's.
Colour texture(int x, int y) {
  uint32_t grain = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  grain = (grain ^ (grain >> 13)) & 15;
  return {static_cast<uint8_t>((x / 12 + grain) & 255),
          static_cast<uint8_t>((y / 12 + grain) & 255),
          static_cast<uint8_t>(((x + y) / 24 + grain) & 255)};
}

qv::skin::Skin skinWithBox() {
  qv::skin::SkinFile file = qv::test::smallSkinFile();
  file.background = qv::test::solidPicture(240, 294, qv::test::kGrey555);
  file.elements = {{4, {}, {70, 40, 100, 80, 0}}};
  return qv::skin::Skin(file);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "quorvane-art-bench";
  std::filesystem::create_directories(folder);
  const std::string picture = (folder / "Folder.jpg").string();
  {
    qv::test::JpegRecipe recipe;
    recipe.width = recipe.height = kSide;
    recipe.colour = texture;
    recipe.quality = 90;
    const std::vector<uint8_t> bytes = qv::test::makeJpeg(recipe);
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::printf("%d x %d baseline Folder.jpg, %zu bytes, art box 100 x 80\n", kSide, kSide,
                bytes.size());
  }
  const std::u16string song = qv::util::fromUtf8((folder / "song.mp3").string());
  qv::skin::Skin skin = skinWithBox();

  std::vector<double> full, scaled;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    const auto whole = qv::art::decodeJpeg(qv::util::fromUtf8(picture), {kSide, kSide});
    qv::art::drawArt(skin, whole ? &*whole : nullptr);
    full.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    start = Clock::now();
    qv::art::showAlbumArt(skin, song);
    scaled.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("decoded at full size, then stretched: median %.1f ms over %d runs\n", median(full),
              runs);
  std::printf("decoded at the scale that covers the box: median %.1f ms over %d runs\n",
              median(scaled), runs);
  std::filesystem::remove_all(folder);
  return 0;
}
