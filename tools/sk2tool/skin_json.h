#pragma once
// A skin's JSON source and its pictures, to and from the stored file.
//
// SKIN.json names the background picture, the elements (kind, parameters by
// name, pictures by name), the list colours and metrics by name, the icon size
// and the icons. A picture is a PNG file name, null for an absent picture, or
// an object:
//   {"file": "face-active.png", "crop": [x, y, w, h], "mask": "m.png",
//    "matte": "#rrggbb", "dither": true}
//                             part of a PNG, transparent where the mask is,
//                             partly transparent pixels laid on the matte,
//                             dithered (a top-level "dither" sets the default)
//   {"data": "p.bin", "width": w, "height": h, "flag": f}
//                             stored pixel data taken byte for byte
// Elements of other kinds, or with fewer parameters than their kind uses, are
// written with "params" and "pictures" as plain arrays.

#include <string>

#include "skin/skin_format.h"

namespace qv::sk2tool {

struct BuildOptions {
  // Where the files the JSON names are found; the JSON's folder when empty.
  std::string filesFolder;
  // Lengths (positions, sizes, radii, font heights, list metrics, the icon
  // size, crops) are multiplied by this: one source for several screen sizes,
  // with pictures rendered at that scale.
  int scale = 1;
};

// False with a message naming the place in the JSON.
bool buildSkinFromJson(const std::string& jsonPath, const BuildOptions& options,
                       skin::SkinFile& file, std::string& error);

// Writes folder/SKIN.json and the pictures, so that building SKIN.json gives
// the same bytes as writeSkinFile(file). The folder is created if needed.
bool unpackSkinToFolder(const skin::SkinFile& file, const std::string& folder, std::string& error);

}  // namespace qv::sk2tool
