#pragma once
// Files opened by decoder plug-ins, as a source kind of the Player. The
// plug-ins are loaded with the source (when the Player is created) and
// unloaded with it; each file is offered to them before any other kind.
//
// A plug-in holds one file at a time. So that two files of one plug-in can
// follow each other without a gap, a source whose data has ended gives its
// file up when its sibling opens the next one with the same plug-in, and opens
// it again (at the place it was sought to) only if it decodes once more: after
// a seek before the next song is heard, which drops that song, or in a new run.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/plugin_loader.h"
#include "engine/source.h"

namespace qv::engine {

class PluginSource : public Source {
 public:
  // Loads the plug-ins of folder (ending in '/'; empty loads none).
  explicit PluginSource(const std::u16string& folder);
  ~PluginSource() override;
  PluginSource(const PluginSource&) = delete;
  PluginSource& operator=(const PluginSource&) = delete;

  SourceKind kind() const override { return SourceKind::Plugin; }
  bool open(const std::u16string& path, DecoderClient& client) override;
  bool seek(int32_t ms, DecoderClient& client) override;
  void rewind(DecoderClient& client) override;
  void close() override;
  // Shares the plug-ins. A sibling offers a file to a plug-in that holds the
  // other's only once the other's data has ended; the other gives it up.
  std::unique_ptr<Source> makeSibling() const override;
  uint32_t bitsPerSample() const override { return pluginBits_; }
  // Only plug-ins that leave the equalizer to the Player.
  bool takesPreamp() const override;
  // The plug-in's start.
  bool startDecoding(uint32_t blockCapacity) override;
  // One decode call into the whole free space. Its bytes are counted (and
  // scaled) by convert after decodeLock is released, so the preamplifier
  // never delays a seek.
  FillResult fill(uint8_t* destination, uint32_t space) override;
  FillResult convert(uint8_t* destination, uint32_t space) override;
  // Every plug-in's patterns, in load order.
  void addFilePatterns(std::vector<std::u16string>& patterns) const override;
  // Hands the settings to every plug-in that applies the equalizer itself,
  // current or not.
  void setEqualizer(const EqualizerSettings& settings) override;

  size_t pluginCount() const { return plugins_->list.size(); }
  // Index into the load order of the plug-in that opened the file, or -1.
  int32_t currentPlugin() const { return currentPlugin_; }

 private:
  // What the last decode call answered, kept from the fill under decodeLock to
  // the step after it. Decoding thread only.
  struct DecodeAnswer {
    int32_t result = 0;
    uint32_t filled = 0;
    uint32_t space = 0;
  };

  // The plug-ins of a source and its sibling, unloaded when both have gone.
  struct SharedPlugins {
    PluginList list;  // load order; fixed from creation to destruction
    // Per plug-in, the source whose file it holds (null: none). Guarded by
    // lock: the sibling opens and closes on the decoding thread.
    std::mutex lock;
    std::vector<PluginSource*> holders;
    ~SharedPlugins() { unloadPlugins(list); }
  };

  explicit PluginSource(std::shared_ptr<SharedPlugins> plugins);
  DecoderPlugin* current() const;
  bool acceptsInfo(const PluginTrackInfo& info) const;
  // Takes plug-in index for this source; false when the sibling holds it and
  // its data has not ended. A sibling at its end gives the file up (giveUp).
  bool claim(size_t index);
  void release(size_t index);
  // Under the plug-ins' lock: the plug-in closes this source's file, which is
  // opened again when it decodes once more (takeFileBack).
  void giveUp();
  // Decoding thread, under decodeLock: opens the given-up file again with the
  // same plug-in and format, at the place it was sought to.
  bool takeFileBack();
  std::shared_ptr<SharedPlugins> plugins_;
  const bool sibling_ = false;  // made by makeSibling
  // Written on the UI thread under controlLock while no run is alive (or on the
  // decoding thread for the song that follows); read by the decoding thread
  // during a run. They outlive a given-up file.
  int32_t currentPlugin_ = -1;
  std::u16string path_;
  int32_t channels_ = 0;
  uint32_t pluginBits_ = 0;
  int32_t sampleRate_ = 0;
  uint32_t frameBytes_ = 0;
  DecodeAnswer answer_;
  // Under decodeLock: the plug-in answered the end of the data; the file was
  // given up to the sibling; where decoding resumes when it is taken back.
  bool atEnd_ = false;
  bool givenUp_ = false;
  int32_t resumeAtMs_ = 0;
};

}  // namespace qv::engine
