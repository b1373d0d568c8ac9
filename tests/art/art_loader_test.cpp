// Album art decoded on the loader's worker: what the user-interface thread
// takes, and that a newer request supersedes one still decoding.

#include "art/art_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

namespace qv::test {
namespace {

constexpr uint32_t kReady = 11099;

// Posts into a queue the test keeps.
class ForwardingSink : public platform::MessageSink {
 public:
  explicit ForwardingSink(platform::MessageQueue& to) : to_(to) {}
  void post(uint32_t message, uintptr_t first, intptr_t second) override {
    to_.post(message, first, second);
  }

 private:
  platform::MessageQueue& to_;
};

// A finder whose decodes of "slow" wait until the test opens the gate; it
// answers a picture of the cover's size, or none for "none".
class GatedFinder {
 public:
  std::optional<platform::Surface> operator()(std::u16string_view path, platform::Size cover) {
    std::unique_lock lock(mutex_);
    ++started_;
    changed_.notify_all();
    if (path == u"slow") changed_.wait(lock, [this] { return open_; });
    if (path == u"none") return std::nullopt;
    return platform::Surface(cover.width, cover.height);
  }
  void waitStarted(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= n; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  bool open_ = false;
};

bool isReady(const platform::PostedMessage& m) {
  return m.message == kReady;
}

TEST(ArtLoader, ARequestMadeWhileAnotherDecodesSupersedesIt) {
  GatedFinder finder;
  platform::MessageQueue messages;
  art::ArtLoader loader([&](std::u16string_view p, platform::Size c, std::u16string*) { return finder(p, c); },
                        std::make_unique<ForwardingSink>(messages), kReady);
  loader.request(u"slow", {10, 10});
  finder.waitStarted(1);
  EXPECT_FALSE(loader.take());  // pending: the caller is not held up
  loader.request(u"fast", {20, 30});
  finder.open();
  ASSERT_TRUE(messages.waitFor(isReady, 5000));
  auto outcome = loader.take();
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(*outcome);
  EXPECT_EQ((*outcome)->size(), (platform::Size{20, 30}));  // the newer entry's picture
  EXPECT_FALSE(loader.take());                              // taken once
  // The superseded decode posted nothing.
  std::vector<platform::PostedMessage> posted = messages.take();
  EXPECT_EQ(std::count_if(posted.begin(), posted.end(), isReady), 1);
}

TEST(ArtLoader, AnEntryWithoutAPictureIsAnOutcomeToo) {
  GatedFinder finder;
  platform::MessageQueue messages;
  art::ArtLoader loader([&](std::u16string_view p, platform::Size c, std::u16string*) { return finder(p, c); },
                        std::make_unique<ForwardingSink>(messages), kReady);
  loader.request(u"none", {10, 10});
  ASSERT_TRUE(messages.waitFor(isReady, 5000));
  auto outcome = loader.take();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
}

}  // namespace
}  // namespace qv::test
