/*
 * Fits album art to the skin's art boxes. artBoxCover sizes the decode to the largest box.
 * findAlbumArt tries the picture files in the entry's folder, then a picture embedded in the
 * entry's file. drawArt stretches the result into each box of the face buffer, or restores the
 * background there. showAlbumArt chains these steps in one call.
 */
#include "art/album_art.h"

#include <algorithm>
#include <vector>

#include "art/embedded_picture.h"
#include "art/folder_pictures.h"
#include "art/picture_choice.h"
#include "util/path.h"

namespace qv::art {

namespace {

using platform::Rect;
using platform::Size;
using platform::Surface;

template <typename Visit>
void forEachArtBox(const skin::Skin& skin, Visit visit) {
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    const skin::SkinElement& e = skin.element(i);
    if (e.kind() != skin::ElementKind::ArtBox) continue;
    const skin::ArtBoxLayout a = e.artBox();
    visit(Rect::fromSize(a.left, a.top, a.width, a.height));
  }
}

platform::ImageRequest requestFor(Size cover) {
  return {cover, kPictureLimits};
}

std::optional<Surface> decodeEmbedded(const std::vector<uint8_t>& bytes, Size cover) {
  // Anything not recognised as PNG is tried as JPEG.
  if (isPngData(bytes)) return platform::decodePngBytes(bytes, requestFor(cover));
  return platform::decodeJpegBytes(bytes, requestFor(cover));
}

}  // namespace

Size artBoxCover(const skin::Skin& skin) {
  Size cover;
  forEachArtBox(skin, [&](const Rect& box) {
    // Example: boxes of 100x80 and 60x120 give 100x120; empty boxes add nothing.
    if (box.empty()) return;
    cover.width = std::max(cover.width, box.width());
    cover.height = std::max(cover.height, box.height());
  });
  return cover;
}

std::optional<Surface> decodeJpeg(std::u16string_view path, Size cover) {
  return platform::decodeJpegFile(path, requestFor(cover));
}

void drawArt(skin::Skin& skin, const Surface* picture) {
  Surface& face = skin.faceBuffer();
  forEachArtBox(skin, [&](const Rect& box) {
    if (picture && !picture->empty())
      face.stretchFrom(*picture, box, picture->bounds());
    else
      face.copyFrom(skin.background().surface, box.left, box.top, box);
  });
}

std::optional<Surface> findAlbumArt(std::u16string_view entryPath, Size cover,
                                    std::u16string* pictureFile) {
  if (pictureFile) pictureFile->clear();
  // Folder pictures are tried in order, and only their path is reported. The embedded picture is
  // looked for only when none of them decodes.
  for (const std::u16string& path : folderPictureFiles(util::folderOfPath(entryPath)))
    if (std::optional<Surface> picture = decodeJpeg(path, cover)) {
      if (pictureFile) *pictureFile = path;
      return picture;
    }
  if (const std::optional<std::vector<uint8_t>> bytes = embeddedPicture(entryPath))
    return decodeEmbedded(*bytes, cover);
  return std::nullopt;
}

bool showAlbumArt(skin::Skin& skin, std::optional<std::u16string_view> currentEntry,
                  std::u16string* pictureFile) {
  if (!currentEntry) return false;
  if (pictureFile) pictureFile->clear();
  const Size cover = artBoxCover(skin);
  std::optional<Surface> picture;
  // Without a box to fill no file is read.
  if (cover.width > 0 && !currentEntry->empty())
    picture = findAlbumArt(*currentEntry, cover, pictureFile);
  drawArt(skin, picture ? &*picture : nullptr);
  // Returns true even when no picture was found, because the boxes were still redrawn with the
  // background.
  return true;
}

}  // namespace qv::art
