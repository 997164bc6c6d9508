#pragma once
// The made pictures on disk, named by their key (the digest that is also their entity tag), so
// that a restart keeps them. The cache is bounded in bytes and lets the least recently used
// entries go first. Each entry is written whole or not at all (the files port writes beside it
// and renames) and carries a digest of its picture: an entry whose bytes no longer match is
// removed when it is read and never served. The most recently used pictures read whole and
// checked are also held in memory, up to a bound of their own, so a picture asked for again and
// again is neither read nor checked again: a damaged file behind one is found when it is next
// read from disk.
//
// Threads: FindHeld may be called on any thread, many at once, while the event loop uses the
// cache; everything else is the loop's. Only the loop adds and removes entries and touches the
// files; a held picture found on another thread still counts as a use, so the order of use of
// both tiers is shared and kept under one lock. The lock is held for the bookkeeping alone,
// never across a file's reading or writing, so a hit never waits for the disk.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/digest.h"
#include "platform/files.h"
#include "text/text.h"

namespace plakaru::serve {

class PictureCache {
public:
    // Memory holds at most `memoryBytes` of pictures, and never more than the whole cache.
    static constexpr std::uint64_t kDefaultMemoryBytes = std::uint64_t{64} * 1024 * 1024;
    PictureCache(platform::Files& files, const platform::Digest& digest, platform::NativeFolder folder,
                 std::uint64_t capacityBytes, std::uint64_t memoryBytes = kDefaultMemoryBytes);
    // Records the order of use of the pictures held in memory on disk, for the next run.
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Makes the folder where missing, clears what an interrupted write left and learns the
    // entries already there, the least recently used first to go. False when the folder cannot
    // be made.
    bool Open();
    // The picture stored under the key; none when there is none, or the stored one is damaged
    // (it is removed).
    std::shared_ptr<const Bytes> Find(const std::string& key);
    // The picture memory holds under the key, as a use of it; none when memory holds none (the
    // disk is not looked at). Any thread.
    std::shared_ptr<const Bytes> FindHeld(const std::string& key);
    // Stores the picture, letting older entries go until it fits. A picture larger than the
    // whole cache is not stored.
    void Store(const std::string& key, const Bytes& picture);

    [[nodiscard]] std::uint64_t StoredBytes() const;
    [[nodiscard]] std::size_t Entries() const;
    [[nodiscard]] std::uint64_t Damaged() const { return damaged_; }

private:
    struct Entry {
        std::uint64_t bytes = 0;
        std::list<std::string>::iterator use;      // place in the order of use
        std::shared_ptr<const Bytes> held;         // the checked picture, while memory holds it
        std::list<std::string>::iterator heldUse;  // its place among the held ones, while held
    };
    // With the lock held. The entry moves to the front of the order of use (and of the held
    // ones when held); its held picture, if any.
    std::shared_ptr<const Bytes> Touch(Entry& entry);
    void Forget(const std::string& key);
    void Remember(const std::string& key, std::uint64_t bytes);
    // Holds the picture, letting the least recently used held ones go; their keys, whose files'
    // times then record their last use.
    [[nodiscard]] std::vector<std::string> Hold(Entry& entry, std::shared_ptr<const Bytes> picture);
    void Release(Entry& entry);
    // Without the lock: the files' times say when the pictures were last used.
    void MarkUsed(const std::vector<std::string>& keys);

    platform::Files& files_;
    const platform::Digest& digest_;
    platform::NativeFolder folder_;
    std::uint64_t capacity_;
    std::uint64_t memoryCapacity_;
    std::uint64_t damaged_ = 0;  // the loop's
    // Guards what follows: the index and both orders of use.
    mutable std::mutex mutex_;
    std::uint64_t stored_ = 0;
    std::uint64_t held_ = 0;            // bytes of pictures memory holds
    std::list<std::string> byUse_;      // most recently used first
    std::list<std::string> heldByUse_;  // the held ones, most recently used first
    std::unordered_map<std::string, Entry> index_;
};

// True for a cache key: 64 lower-case hexadecimal digits.
[[nodiscard]] bool IsCacheKey(std::string_view name);

}  // namespace plakaru::serve
