/*
 * Converts between a skin file and a folder holding SKIN.json plus PNG and raw .bin files.
 * Building parses the JSON, then Builder walks it top-down, checking every key and range. It loads
 * each PNG once per path, converts pictures through toSkinPixels and encodePicture, and stops at
 * the first error, keeping its location. Unpacking goes the other way: Unpacker writes each
 * picture as a PNG, falls back to raw bytes when the PNG would not rebuild them, and names
 * parameters, table entries and icons through skin_names in the form Builder reads.
 */
#include "skin_json.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "picture_conversion.h"
#include "png_file.h"
#include "skin_names.h"

namespace qv::sk2tool {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using skin::SkinFileBitmap;

// These are the int32 bounds held as int64, so stored parameters can be range-checked before
// narrowing.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Reads the whole file in binary; reaching the end is fine, and only a failed open or a stream
// error gives false.
bool readBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Creates or truncates the file; false when opening or writing failed.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------- building

class Builder {
 public:
  // filesFolder resolves every relative file name; scale multiplies crop rectangles and parameters
  // marked scaled.
  Builder(std::string filesFolder, int scale) : folder_(std::move(filesFolder)), scale_(scale) {}

  bool build(const Json& root, skin::SkinFile& file);
  const std::string& error() const { return error_; }

 private:
  // Only the first error is kept, so the innermost failure's message survives the false returns of
  // its callers.
  bool fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = where + ": " + what;
    return false;
  }
  bool integer(const Json& value, const std::string& where, int64_t low, int64_t high,
               int64_t& out);
  bool paramValue(const Json& value, const ParamName& name, const std::string& where, int64_t low,
                  int64_t high, int64_t& out);
  bool picture(const Json& layout, const std::string& where, SkinFileBitmap& out);
  bool pngPicture(const Json& layout, const std::string& where, SkinFileBitmap& out);
  bool rawPicture(const Json& layout, const std::string& where, SkinFileBitmap& out);
  bool element(const Json& layout, const std::string& where, skin::SkinFileElement& out);
  bool namedPictures(const Json& layout, const KindNames& kind, const std::string& where,
                     std::vector<SkinFileBitmap>& out);
  bool pictureList(const Json& layout, const std::string& where, std::vector<SkinFileBitmap>& out);
  template <typename T>
  bool table(const Json& layout, const std::vector<ParamName>& names, const char* prefix,
             const std::string& where, int64_t low, int64_t high, std::vector<T>& out);
  bool icons(const Json& layout, const std::string& where, std::vector<SkinFileBitmap>& out);
  const RgbaImage* image(const std::string& name, const std::string& where);

  std::string folder_;
  int scale_;
  std::optional<uint32_t> skinMatte_;
  bool skinDither_ = false;
  std::map<std::string, std::unique_ptr<RgbaImage>> images_;
  std::string error_;
};

bool Builder::integer(const Json& value, const std::string& where, int64_t low, int64_t high,
                      int64_t& out) {
  if (!value.is_number_integer()) return fail(where, "expected a whole number");
  // Unsigned JSON numbers are clamped to 2^62 before the cast so that they cannot wrap negative.
  // For example, 2^63 becomes 2^62 and then fails every int32 or uint32 range.
  const int64_t number =
      value.is_number_unsigned()
          ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), uint64_t{1} << 62))
          : value.get<int64_t>();
  if (number < low || number > high)
    return fail(where, "out of range " + std::to_string(low) + ".." + std::to_string(high));
  out = number;
  return true;
}

bool Builder::paramValue(const Json& value, const ParamName& name, const std::string& where,
                         int64_t low, int64_t high, int64_t& out) {
  // Booleans are taken only for Flag parameters. Strings are colours for Colour parameters and
  // symbols looked up by type otherwise; neither goes through the range check.
  if (value.is_boolean() && name.type == ValueType::Flag) {
    out = value.get<bool>() ? 1 : 0;
    return true;
  }
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (name.type == ValueType::Colour) {
      const auto colour = colourValue(text);
      if (!colour) return fail(where, "expected a colour \"#rrggbb\"");
      out = *colour;
      return true;
    }
    const auto symbol = valueOfSymbol(name.type, text);
    if (!symbol) return fail(where, "unknown value \"" + text + "\"");
    out = *symbol;
    return true;
  }
  if (!integer(value, where, low, high, out)) return false;
  // Scaling comes after the first range check, so the range is checked again. For example, at
  // scale 2, 1,500,000,000 passes int32 but 3,000,000,000 fails.
  if (name.scaled) {
    out *= scale_;
    if (out < low || out > high) return fail(where, "out of range after scaling");
  }
  return true;
}

// Images are cached by their joined path, so several crops of one PNG read it once. A failed read
// leaves the slot empty, and a later request tries again. Returned pointers stay valid for the
// Builder's life because the map owns each image.
const RgbaImage* Builder::image(const std::string& name, const std::string& where) {
  const std::string path = (fs::path(folder_) / name).string();
  auto& slot = images_[path];
  if (!slot) {
    auto loaded = std::make_unique<RgbaImage>();
    std::string message;
    if (!readPng(path, *loaded, message)) {
      fail(where, message);
      return nullptr;
    }
    slot = std::move(loaded);
  }
  return slot.get();
}

// null gives an absent picture, a string is shorthand for {"file": name}, and an object with
// "data" takes raw bytes instead of a PNG.
bool Builder::picture(const Json& layout, const std::string& where, SkinFileBitmap& out) {
  out = {};
  if (layout.is_null()) return true;
  if (layout.is_string()) return pngPicture(Json{{"file", layout}}, where, out);
  if (!layout.is_object()) return fail(where, "expected a file name, null or an object");
  return layout.contains("data") ? rawPicture(layout, where, out) : pngPicture(layout, where, out);
}

bool Builder::pngPicture(const Json& layout, const std::string& where, SkinFileBitmap& out) {
  for (const auto& [key, value] : layout.items())
    if (key != "file" && key != "crop" && key != "mask" && key != "matte" && key != "flag" &&
        key != "dither")
      return fail(where, "unknown key \"" + key + "\"");
  if (!layout.contains("file") || !layout["file"].is_string())
    return fail(where, "expected \"file\" with a PNG file name");
  PictureSource source;
  source.image = image(layout["file"].get<std::string>(), where);
  if (!source.image) return false;
  // Crop values are in unscaled units and are multiplied by the scale. For example, [10, 20, 30,
  // 40] at scale 2 becomes x 20, y 40, w 60, h 80 in image pixels, so PNGs are expected at the
  // scaled size.
  if (layout.contains("crop")) {
    const Json& crop = layout["crop"];
    if (!crop.is_array() || crop.size() != 4) return fail(where + ".crop", "expected [x, y, w, h]");
    int64_t v[4];
    for (size_t i = 0; i < 4; ++i)
      if (!integer(crop[i], where + ".crop", 0, 65535, v[i])) return false;
    source.crop = CropRect{static_cast<int>(v[0] * scale_), static_cast<int>(v[1] * scale_),
                           static_cast<int>(v[2] * scale_), static_cast<int>(v[3] * scale_)};
  }
  if (layout.contains("mask")) {
    if (!layout["mask"].is_string()) return fail(where + ".mask", "expected a PNG file name");
    source.mask = image(layout["mask"].get<std::string>(), where + ".mask");
    if (!source.mask) return false;
  }
  // Per-picture matte and dither override the skin-wide values, which build reads before any
  // picture.
  std::optional<uint32_t> matte = skinMatte_;
  if (layout.contains("matte")) {
    const auto colour =
        layout["matte"].is_string() ? colourValue(layout["matte"].get<std::string>()) : std::nullopt;
    if (!colour) return fail(where + ".matte", "expected a colour \"#rrggbb\"");
    matte = colour;
  }
  source.dither = skinDither_;
  if (layout.contains("dither")) {
    if (!layout["dither"].is_boolean()) return fail(where + ".dither", "expected true or false");
    source.dither = layout["dither"].get<bool>();
  }
  // The conversion takes 0xRRGGBB.
  if (matte) source.matte = ((*matte & 0xFF) << 16) | (*matte & 0xFF00) | ((*matte >> 16) & 0xFF);
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  if (!toSkinPixels(source, width, height, pixels))
    return fail(where, "the crop does not lie on the picture and its mask");
  // Width and height must fit the picture's 16-bit fields.
  if (width > 65535 || height > 65535) return fail(where, "larger than 65535 pixels");
  out = skin::encodePicture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels);
  // flag replaces the presentFlag set by encodePicture; only 1 to 255 is accepted.
  if (layout.contains("flag")) {
    int64_t flag = 0;
    if (!integer(layout["flag"], where + ".flag", 1, 255, flag)) return false;
    out.presentFlag = static_cast<uint8_t>(flag);
  }
  return true;
}

// Raw pictures store the bytes of "data" as they are, with the width and height given, and do not
// check the bytes against those sizes. Both sizes are required, because a missing one becomes null
// and fails as not a whole number. flag defaults to 1. "preview" is allowed but not read; it names
// the PNG that unpacking writes beside the bytes.
bool Builder::rawPicture(const Json& layout, const std::string& where, SkinFileBitmap& out) {
  for (const auto& [key, value] : layout.items())
    if (key != "data" && key != "width" && key != "height" && key != "flag" && key != "preview")
      return fail(where, "unknown key \"" + key + "\"");
  int64_t width = 0, height = 0, flag = 1;
  if (!layout["data"].is_string()) return fail(where + ".data", "expected a file name");
  if (!integer(layout.value("width", Json()), where + ".width", 0, 65535, width) ||
      !integer(layout.value("height", Json()), where + ".height", 0, 65535, height))
    return false;
  if (layout.contains("flag") && !integer(layout["flag"], where + ".flag", 1, 255, flag)) return false;
  const std::string path = (fs::path(folder_) / layout["data"].get<std::string>()).string();
  out.presentFlag = static_cast<uint8_t>(flag);
  out.width = static_cast<uint16_t>(width);
  out.height = static_cast<uint16_t>(height);
  if (!readBytes(path, out.data)) return fail(where, "cannot read " + path);
  if (out.data.size() > std::numeric_limits<uint32_t>::max())
    return fail(where, "more than 4 GB of pixel data");
  return true;
}

bool Builder::pictureList(const Json& layout, const std::string& where,
                          std::vector<SkinFileBitmap>& out) {
  if (!layout.is_array()) return fail(where, "expected an array of pictures");
  // Entries keep their positions, so a null entry becomes an absent picture in that slot.
  for (size_t i = 0; i < layout.size(); ++i)
    if (!picture(layout[i], where + "[" + std::to_string(i) + "]", out.emplace_back())) return false;
  return true;
}

// Each key must be one of the kind's picture names, and its position in that list is its index.
// For example, with pictures [a, b, c] and only "b" given, out has two entries and index 0 is
// absent.
bool Builder::namedPictures(const Json& layout, const KindNames& kind, const std::string& where,
                            std::vector<SkinFileBitmap>& out) {
  if (!layout.is_object()) return fail(where, "expected pictures by name");
  for (const auto& [key, value] : layout.items()) {
    size_t index = 0;
    while (index < kind.pictures.size() && key != kind.pictures[index]) ++index;
    if (index == kind.pictures.size())
      return fail(where, "a " + std::string(kind.name) + " has no picture \"" + key + "\"");
    // Pictures up to the last one named are stored; those not named are absent.
    if (out.size() <= index) out.resize(index + 1);
    if (!picture(value, where + "." + key, out[index])) return false;
  }
  return true;
}

bool Builder::element(const Json& layout, const std::string& where, skin::SkinFileElement& out) {
  if (!layout.is_object() || !layout.contains("kind"))
    return fail(where, "expected an element with \"kind\"");
  const Json& kindSpec = layout["kind"];
  std::optional<uint16_t> kind;
  // The kind is given by name, or as any number from 0 to 65535 when the kind is not a named one.
  if (kindSpec.is_string()) {
    kind = kindByName(kindSpec.get<std::string>());
    if (!kind) return fail(where + ".kind", "unknown kind \"" + kindSpec.get<std::string>() + "\"");
  } else {
    int64_t number = 0;
    if (!integer(kindSpec, where + ".kind", 0, 65535, number)) return false;
    kind = static_cast<uint16_t>(number);
  }
  out.kind = *kind;

  // The plain form stores params as raw int32 values and pictures by position, with no per-kind
  // checks; it is the only form for unnamed kinds.
  if (layout.contains("params")) {  // the plain form: values as stored
    for (const auto& [key, value] : layout.items())
      if (key != "kind" && key != "params" && key != "pictures")
        return fail(where, "unknown key \"" + key + "\" beside \"params\"");
    if (!layout["params"].is_array()) return fail(where + ".params", "expected an array");
    for (size_t i = 0; i < layout["params"].size(); ++i) {
      int64_t value = 0;
      if (!integer(layout["params"][i], where + ".params", kInt32Min, kInt32Max, value)) return false;
      out.params.push_back(static_cast<int32_t>(value));
    }
    return !layout.contains("pictures") ||
           pictureList(layout["pictures"], where + ".pictures", out.bitmaps);
  }

  const KindNames* names = kindNames(out.kind);
  if (!names)
    return fail(where, "an element of kind " + std::to_string(out.kind) + " needs \"params\"");
  // Unknown keys are rejected before any value is parsed.
  for (const auto& [key, value] : layout.items()) {
    if (key == "kind" || key == "pictures" || key == "extraParams" || key == "extraPictures")
      continue;
    bool known = false;
    for (const ParamName& p : names->params) known = known || key == p.name;
    if (!known)
      return fail(where, "a " + std::string(names->name) + " has no parameter \"" + key + "\"");
  }
  for (const ParamName& p : names->params) {
    if (!layout.contains(p.name))
      return fail(where, "missing parameter \"" + std::string(p.name) + "\"");
    int64_t value = 0;
    if (!paramValue(layout[p.name], p, where + "." + p.name, kInt32Min, kInt32Max, value))
      return false;
    // Colour and symbol values skip the range check, so narrowing goes through uint32_t, keeping
    // the low 32 bits.
    out.params.push_back(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  // Extra parameters follow the named ones in the order given.
  if (layout.contains("extraParams")) {
    const Json& extra = layout["extraParams"];
    if (!extra.is_array()) return fail(where + ".extraParams", "expected an array");
    for (const Json& value : extra) {
      int64_t number = 0;
      if (!integer(value, where + ".extraParams", kInt32Min, kInt32Max, number)) return false;
      out.params.push_back(static_cast<int32_t>(number));
    }
  }
  if (layout.contains("pictures") &&
      !namedPictures(layout["pictures"], *names, where + ".pictures", out.bitmaps))
    return false;
  if (layout.contains("extraPictures")) {
    // Padding to the kind's picture count makes extra pictures start just after the named ones,
    // with any unnamed named slots left absent.
    out.bitmaps.resize(names->pictures.size());
    if (!pictureList(layout["extraPictures"], where + ".extraPictures", out.bitmaps)) return false;
  }
  return true;
}

template <typename T>
bool Builder::table(const Json& layout, const std::vector<ParamName>& names, const char* prefix,
                    const std::string& where, int64_t low, int64_t high, std::vector<T>& out) {
  // Keys are resolved by entryIndex against the names, with prefix as the fallback form. Indexes
  // above 65534 are rejected, which also bounds the resize below. Entries past the named list are
  // parsed as plain, unscaled numbers.
  if (!layout.is_object()) return fail(where, "expected entries by name");
  for (const auto& [key, value] : layout.items()) {
    const auto index = entryIndex(names, key, prefix);
    if (!index || *index > 65534) return fail(where, "unknown entry \"" + key + "\"");
    const ParamName name =
        *index < names.size() ? names[*index] : ParamName{"", ValueType::Number, false};
    int64_t number = 0;
    if (!paramValue(value, name, where + "." + key, low, high, number)) return false;
    // Entries up to the last one named are stored; those not named are 0.
    if (out.size() <= *index) out.resize(*index + 1);
    out[*index] = static_cast<T>(number);
  }
  return true;
}

// Icons come either by position in an array or by name through iconIndex, and grow out to the
// highest index named.
bool Builder::icons(const Json& layout, const std::string& where, std::vector<SkinFileBitmap>& out) {
  if (layout.is_array()) return pictureList(layout, where, out);
  if (!layout.is_object()) return fail(where, "expected icons by name or an array");
  for (const auto& [key, value] : layout.items()) {
    const auto index = iconIndex(key);
    if (!index || *index > 65534) return fail(where, "unknown icon \"" + key + "\"");
    if (out.size() <= *index) out.resize(*index + 1);
    if (!picture(value, where + "." + key, out[*index])) return false;
  }
  return true;
}

bool Builder::build(const Json& root, skin::SkinFile& file) {
  if (!root.is_object()) return fail("SKIN.json", "expected an object");
  static const char* const kKeys[] = {"background", "matte",       "dither",
                                      "elements",   "listColours", "listMetrics",
                                      "iconSize",   "icons",       "trailing"};
  for (const auto& [key, value] : root.items()) {
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    if (!known) return fail("SKIN.json", "unknown key \"" + key + "\"");
  }
  // matte and dither are read before any picture so that their skin-wide values reach every
  // picture, the background included.
  if (root.contains("matte")) {
    skinMatte_ =
        root["matte"].is_string() ? colourValue(root["matte"].get<std::string>()) : std::nullopt;
    if (!skinMatte_) return fail("matte", "expected a colour \"#rrggbb\"");
  }
  if (root.contains("dither")) {
    if (!root["dither"].is_boolean()) return fail("dither", "expected true or false");
    skinDither_ = root["dither"].get<bool>();
  }
  // The background is the one required section.
  if (!root.contains("background")) return fail("SKIN.json", "missing \"background\"");
  if (!picture(root["background"], "background", file.background)) return false;
  if (root.contains("elements")) {
    const Json& elements = root["elements"];
    if (!elements.is_array()) return fail("elements", "expected an array");
    for (size_t i = 0; i < elements.size(); ++i)
      if (!element(elements[i], "elements[" + std::to_string(i) + "]",
                   file.elements.emplace_back()))
        return false;
  }
  if (root.contains("listColours") &&
      !table(root["listColours"], colourNames(), "colour", "listColours", 0,
             std::numeric_limits<uint32_t>::max(), file.listColours))
    return false;
  if (root.contains("listMetrics") && !table(root["listMetrics"], metricNames(), "metric",
                                             "listMetrics", kInt32Min, kInt32Max, file.listMetrics))
    return false;
  if (root.contains("iconSize")) {
    int64_t size = 0;
    // iconSize is scaled like a parameter and must be 0 to 65535 after scaling.
    if (!paramValue(root["iconSize"], {"iconSize", ValueType::Number, true}, "iconSize", 0, 65535,
                    size))
      return false;
    file.iconSize = static_cast<uint16_t>(size);
  }
  if (root.contains("icons") && !icons(root["icons"], "icons", file.icons)) return false;
  if (root.contains("trailing")) {
    if (!root["trailing"].is_string()) return fail("trailing", "expected a file name");
    const std::string path = (fs::path(folder_) / root["trailing"].get<std::string>()).string();
    if (!readBytes(path, file.trailing)) return fail("trailing", "cannot read " + path);
  }
  // These counts are capped at 65535 after everything is built; exceeding any of them fails the
  // whole build.
  if (file.elements.size() > 65535 || file.icons.size() > 65535)
    return fail("SKIN.json", "more than 65535 elements or icons");
  for (const auto& e : file.elements)
    if (e.params.size() > 65535 || e.bitmaps.size() > 65535)
      return fail("elements", "more than 65535 parameters or pictures in an element");
  return true;
}

// ---------------------------------------------------------------- unpacking

class Unpacker {
 public:
  explicit Unpacker(std::string folder) : folder_(std::move(folder)) {}
  bool unpack(const skin::SkinFile& file, Json& root);
  const std::string& error() const { return error_; }

 private:
  Json picture(const SkinFileBitmap& bitmap, const std::string& base);
  Json element(const skin::SkinFileElement& element, size_t index);
  Json param(int64_t value, ValueType type);
  template <typename T>
  Json table(const std::vector<T>& values, const std::vector<ParamName>& names, const char* prefix);

  std::string folder_;
  std::string error_;
};

Json Unpacker::param(int64_t value, ValueType type) {
  // This is the inverse of paramValue: flags 0 and 1 become booleans, 24-bit colours become
  // "#rrggbb" text, known symbols become their names, and anything else stays a number. Values are
  // written unscaled, so they build back to the same numbers only at scale 1.
  if (type == ValueType::Flag && (value == 0 || value == 1)) return value == 1;
  if (type == ValueType::Colour && value >= 0 && value <= 0xFFFFFF)
    return colourText(static_cast<uint32_t>(value));
  if (const auto symbol = symbolFor(type, value)) return *symbol;
  return value;
}

// An absent picture becomes null, which Builder reads back as absent. A PNG is written whenever
// the bytes decode, and a write failure is recorded as the first error while unpacking goes on.
Json Unpacker::picture(const SkinFileBitmap& bitmap, const std::string& base) {
  if (!bitmap.present()) return nullptr;
  const std::vector<uint16_t> pixels = skin::decodePicture(bitmap);
  const std::string png = base + ".png";
  if (!pixels.empty()) {
    std::string message;
    if (!writePng((fs::path(folder_) / png).string(), bitmap.width, bitmap.height, toRgb(pixels),
                  message) &&
        error_.empty())
      error_ = message;
  }
  // A picture the PNG rebuilds exactly is named by it; any other keeps its bytes.
  const bool exact = !pixels.empty() && bitmap.presentFlag == 1 &&
                     skin::encodePicture(bitmap.width, bitmap.height, pixels).data == bitmap.data;
  if (exact) return png;
  Json raw = {{"data", base + ".bin"}, {"width", bitmap.width}, {"height", bitmap.height}};
  if (bitmap.presentFlag != 1) raw["flag"] = bitmap.presentFlag;
  if (!pixels.empty()) raw["preview"] = png;
  if (!writeBytes((fs::path(folder_) / (base + ".bin")).string(), bitmap.data) && error_.empty())
    error_ = "cannot write " + base + ".bin";
  return raw;
}

Json Unpacker::element(const skin::SkinFileElement& element, size_t index) {
  char prefix[32];
  // The prefix is the zero-padded element index, for example element-03-. Pictures append their
  // name, or their position when the kind names none.
  std::snprintf(prefix, sizeof prefix, "element-%02zu-", index);
  const KindNames* names = kindNames(element.kind);
  Json out;
  // Unknown kinds, or elements with fewer parameters than their kind names, use the plain form,
  // since the named form requires every parameter. The kind is still written by name when it is
  // known.
  if (!names || element.params.size() < names->params.size()) {
    out["kind"] = names ? Json(names->name) : Json(element.kind);
    out["params"] = element.params;
    Json pictures = Json::array();
    for (size_t i = 0; i < element.bitmaps.size(); ++i)
      pictures.push_back(picture(element.bitmaps[i], prefix + std::to_string(i)));
    out["pictures"] = pictures;
    return out;
  }
  out["kind"] = names->name;
  for (size_t i = 0; i < names->params.size(); ++i)
    out[names->params[i].name] = param(element.params[i], names->params[i].type);
  if (element.params.size() > names->params.size())
    out["extraParams"] =
        std::vector<int32_t>(element.params.begin() + names->params.size(), element.params.end());
  // Named pictures are keyed by the kind's picture names, up to whichever of the two counts is
  // smaller.
  if (!element.bitmaps.empty()) {
    Json pictures = Json::object();
    for (size_t i = 0; i < std::min(element.bitmaps.size(), names->pictures.size()); ++i)
      pictures[names->pictures[i]] =
          picture(element.bitmaps[i], std::string(prefix) + names->pictures[i]);
    out["pictures"] = pictures;
  }
  // Pictures past the named ones go to extraPictures, matching Builder, which pads to the named
  // count before appending them.
  if (element.bitmaps.size() > names->pictures.size()) {
    Json extra = Json::array();
    for (size_t i = names->pictures.size(); i < element.bitmaps.size(); ++i)
      extra.push_back(picture(element.bitmaps[i], prefix + std::to_string(i)));
    out["extraPictures"] = extra;
  }
  return out;
}

template <typename T>
Json Unpacker::table(const std::vector<T>& values, const std::vector<ParamName>& names,
                     const char* prefix) {
  // Every stored entry is written, zeros included, named through entryName so that table's
  // entryIndex resolves it back to the same index.
  Json out = Json::object();
  for (size_t i = 0; i < values.size(); ++i)
    out[entryName(names, i, prefix)] =
        param(values[i], i < names.size() ? names[i].type : ValueType::Number);
  return out;
}

// Every section is written, even when empty. A failed file write is recorded but does not stop the
// rest, so root is always complete.
bool Unpacker::unpack(const skin::SkinFile& file, Json& root) {
  root = Json::object();
  root["background"] = picture(file.background, "background");
  Json elements = Json::array();
  for (size_t i = 0; i < file.elements.size(); ++i)
    elements.push_back(element(file.elements[i], i));
  root["elements"] = elements;
  root["listColours"] = table(file.listColours, colourNames(), "colour");
  root["listMetrics"] = table(file.listMetrics, metricNames(), "metric");
  root["iconSize"] = file.iconSize;
  Json icons = Json::object();
  for (size_t i = 0; i < file.icons.size(); ++i) {
    char base[32];
    // Icon files are named by zero-padded index and icon name, for example icon-07- followed by
    // the name.
    std::snprintf(base, sizeof base, "icon-%02zu-", i);
    icons[iconName(i)] = picture(file.icons[i], base + iconName(i));
  }
  root["icons"] = icons;
  if (!file.trailing.empty()) {
    root["trailing"] = "trailing.bin";
    if (!writeBytes((fs::path(folder_) / "trailing.bin").string(), file.trailing) && error_.empty())
      error_ = "cannot write trailing.bin";
  }
  return error_.empty();
}

}  // namespace

bool buildSkinFromJson(const std::string& jsonPath, const BuildOptions& options,
                       skin::SkinFile& file, std::string& error) {
  std::vector<uint8_t> text;
  if (!readBytes(jsonPath, text)) {
    error = "cannot read " + jsonPath;
    return false;
  }
  // Parsing without exceptions yields a discarded value on bad JSON instead of throwing.
  const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) {
    error = jsonPath + ": not valid JSON";
    return false;
  }
  if (options.scale < 1) {
    error = "the scale must be 1 or more";
    return false;
  }
  // Files resolve against the JSON's own folder unless one is given, and against "." when the path
  // has no folder part.
  const std::string folder =
      options.filesFolder.empty() ? fs::path(jsonPath).parent_path().string() : options.filesFolder;
  Builder builder(folder.empty() ? "." : folder, options.scale);
  // file is cleared before building; on failure it keeps whatever had been filled in before the
  // error.
  file = {};
  if (!builder.build(root, file)) {
    error = jsonPath + ": " + builder.error();
    return false;
  }
  return true;
}

bool unpackSkinToFolder(const skin::SkinFile& file, const std::string& folder, std::string& error) {
  std::error_code ignored;
  // Directory errors are ignored here; they surface when the files are written.
  fs::create_directories(folder, ignored);
  Unpacker unpacker(folder);
  Json root;
  const bool ok = unpacker.unpack(file, root);
  // SKIN.json is written even when a picture failed. A picture error is reported in preference to
  // a failure to write SKIN.json itself.
  std::ofstream out((fs::path(folder) / "SKIN.json").string());
  out << root.dump(2) << "\n";
  if (!ok || !out) {
    error = ok ? "cannot write " + folder + "/SKIN.json" : unpacker.error();
    return false;
  }
  return true;
}

}  // namespace qv::sk2tool
