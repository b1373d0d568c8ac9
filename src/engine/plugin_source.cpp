#include "engine/plugin_source.h"

#include <limits>

#include "engine/output_queue.h"

namespace qv::engine {

namespace {

// A sample count in double precision, truncated and kept inside 32 bits.
uint32_t toSampleCount(double samples) {
  if (samples <= 0) return 0;
  if (samples >= std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(samples);
}

}  // namespace

PluginSource::PluginSource(const std::u16string& folder)
    : plugins_(std::make_shared<SharedPlugins>()) {
  plugins_->list = loadPlugins(folder);
  plugins_->holders.assign(plugins_->list.size(), nullptr);
}

PluginSource::PluginSource(std::shared_ptr<SharedPlugins> plugins)
    : plugins_(std::move(plugins)), sibling_(true) {}

PluginSource::~PluginSource() {
  close();
}

std::unique_ptr<Source> PluginSource::makeSibling() const {
  return std::unique_ptr<Source>(new PluginSource(plugins_));
}

DecoderPlugin* PluginSource::current() const {
  if (currentPlugin_ < 0 || static_cast<size_t>(currentPlugin_) >= plugins_->list.size())
    return nullptr;
  return plugins_->list[static_cast<size_t>(currentPlugin_)].get();
}

bool PluginSource::claim(size_t index) {
  std::lock_guard lock(plugins_->lock);
  PluginSource*& holder = plugins_->holders[index];
  if (holder && holder != this) {
    if (!holder->atEnd_) return false;
    holder->giveUp();
  }
  holder = this;
  return true;
}

void PluginSource::release(size_t index) {
  std::lock_guard lock(plugins_->lock);
  if (plugins_->holders[index] == this) plugins_->holders[index] = nullptr;
}

void PluginSource::giveUp() {
  current()->table().close();
  givenUp_ = true;
  atEnd_ = false;
}

bool PluginSource::takeFileBack() {
  const auto index = static_cast<size_t>(currentPlugin_);
  if (!claim(index)) return false;
  const DecoderInterface& table = current()->table();
  PluginTrackInfo info{};
  if (table.openFile(path_.c_str(), &info) == 0) {
    release(index);
    return false;
  }
  givenUp_ = false;
  const bool sameFormat = info.channels == channels_ && info.sampleRate == sampleRate_ &&
                          static_cast<uint32_t>(info.bitsPerSample) == pluginBits_;
  if (!sameFormat || (resumeAtMs_ > 0 && table.seek(resumeAtMs_) < 0)) {
    close();
    return false;
  }
  resumeAtMs_ = 0;
  return true;
}

// The output opens with this format, so a plug-in that announces one no device
// can take is treated as not accepting the file.
bool PluginSource::acceptsInfo(const PluginTrackInfo& info) const {
  return info.channels > 0 && info.sampleRate > 0 && info.bitsPerSample > 0 &&
         isOutputFormat(static_cast<uint32_t>(info.channels),
                        static_cast<uint32_t>(info.sampleRate),
                        static_cast<uint32_t>(info.bitsPerSample));
}

bool PluginSource::open(const std::u16string& path, DecoderClient& client) {
  for (size_t i = 0; i < plugins_->list.size(); ++i) {
    DecoderPlugin& plugin = *plugins_->list[i];
    if (!plugin.has(CapOpensFiles) || !claim(i)) continue;
    PluginTrackInfo info{};
    if (plugin.table().openFile(path.c_str(), &info) == 0) {
      release(i);
      continue;
    }
    if (!acceptsInfo(info)) {
      plugin.table().close();
      release(i);
      continue;
    }
    StreamInfo stream;
    stream.channels = info.channels;
    stream.sampleRate = info.sampleRate;
    stream.bitrate = info.bitrate > 0 ? info.bitrate : 0;
    int32_t durationMs = info.durationMs > 0 ? info.durationMs : 0;
    client.setStreamInfo(stream,
                         toSampleCount(static_cast<double>(durationMs) * info.sampleRate * 0.001));
    currentPlugin_ = static_cast<int32_t>(i);
    path_ = path;
    channels_ = info.channels;
    pluginBits_ = static_cast<uint32_t>(info.bitsPerSample);
    sampleRate_ = info.sampleRate;
    frameBytes_ = static_cast<uint32_t>(info.channels) * pluginBits_ / 8;
    return true;
  }
  return false;
}

bool PluginSource::takesPreamp() const {
  DecoderPlugin* plugin = current();
  return plugin && !plugin->has(CapOwnEqualizer);
}

// Under decodeLock, like decode, so a seek never runs inside start.
bool PluginSource::startDecoding(uint32_t) {
  DecoderPlugin* plugin = current();
  if (!plugin || (givenUp_ && !takeFileBack())) return false;
  return plugin->table().start() != 0;
}

// Never on a given-up file: decoding goes on only through startDecoding,
// which takes it back first.
FillResult PluginSource::fill(uint8_t* destination, uint32_t space) {
  OutputBlockHeader header{destination, space, 0};
  int32_t result = current()->table().decode(&header);
  answer_ = DecodeAnswer{result, header.filled, space};
  atEnd_ = result > 0;
  return {};
}

// A count beyond the block means the plug-in wrote past it: the run fails. A
// torn last frame is dropped so the channels stay in step.
FillResult PluginSource::convert(uint8_t*, uint32_t) {
  if (answer_.result < 0 || answer_.filled > answer_.space) return {0, FillStatus::Failure};
  uint32_t produced = answer_.filled - answer_.filled % frameBytes_;
  return {produced, answer_.result == 0 ? FillStatus::More : FillStatus::EndOfData};
}

// A given-up file is held by the song queued behind this one, which the seek
// drops: the plug-in seeks once it has the file back, before decoding starts.
bool PluginSource::seek(int32_t ms, DecoderClient& client) {
  DecoderPlugin* plugin = current();
  if (!plugin || !plugin->has(CapSeeks)) return false;
  int32_t reached = ms;
  if (givenUp_) {
    resumeAtMs_ = ms;
  } else {
    reached = plugin->table().seek(ms);
    if (reached < 0) return false;
    atEnd_ = false;
  }
  client.sought(toSampleCount(static_cast<double>(sampleRate_) * reached * 0.001));
  return true;
}

void PluginSource::rewind(DecoderClient&) {
  atEnd_ = false;
  resumeAtMs_ = 0;
  if (givenUp_) return;  // taken back at the start
  if (DecoderPlugin* plugin = current()) plugin->table().rewind();
}

void PluginSource::close() {
  if (DecoderPlugin* plugin = current()) {
    if (!givenUp_) plugin->table().close();  // a given-up file is closed already
    release(static_cast<size_t>(currentPlugin_));
  }
  currentPlugin_ = -1;
  path_.clear();
  channels_ = 0;
  atEnd_ = false;
  givenUp_ = false;
  resumeAtMs_ = 0;
  pluginBits_ = 0;
  sampleRate_ = 0;
  frameBytes_ = 0;
}

void PluginSource::setEqualizer(const EqualizerSettings& settings) {
  if (sibling_) return;  // the plug-ins it shares hear it from the first source
  int32_t values[DecoderEqualizerValues] = {settings.enabled, settings.preamp};
  for (size_t i = 0; i < settings.band.size(); ++i) values[2 + i] = settings.band[i];
  for (const auto& plugin : plugins_->list)
    if (plugin->has(CapOwnEqualizer)) plugin->table().setEqualizer(values);
}

void PluginSource::addFilePatterns(std::vector<std::u16string>& patterns) const {
  for (const auto& plugin : plugins_->list)
    patterns.insert(patterns.end(), plugin->filePatterns().begin(), plugin->filePatterns().end());
}

}  // namespace qv::engine
