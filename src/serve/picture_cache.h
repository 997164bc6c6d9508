#pragma once
// The made pictures on disk, named by their key (the digest that is also their entity tag), so
// that a restart keeps them. The cache is bounded in bytes and lets the least recently used
// entries go first. Each entry is written whole or not at all (the files port writes beside it
// and renames) and carries a digest of its picture: an entry whose bytes no longer match is
// removed when it is read and never served. The most recently used pictures read whole and
// checked are also held in memory, up to a bound of their own, so a picture asked for again and
// again is neither read nor checked again: a damaged file behind one is found when it is next
// read from disk.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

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
    // Stores the picture, letting older entries go until it fits. A picture larger than the
    // whole cache is not stored.
    void Store(const std::string& key, const Bytes& picture);

    [[nodiscard]] std::uint64_t StoredBytes() const { return stored_; }
    [[nodiscard]] std::size_t Entries() const { return index_.size(); }
    [[nodiscard]] std::uint64_t Damaged() const { return damaged_; }

private:
    struct Entry {
        std::uint64_t bytes = 0;
        std::list<std::string>::iterator use;      // place in the order of use
        std::shared_ptr<const Bytes> held;         // the checked picture, while memory holds it
        std::list<std::string>::iterator heldUse;  // its place among the held ones, while held
    };
    void Forget(const std::string& key);
    void Remember(const std::string& key, std::uint64_t bytes);
    void Hold(Entry& entry, std::shared_ptr<const Bytes> picture);
    void Release(const std::string& key, Entry& entry);

    platform::Files& files_;
    const platform::Digest& digest_;
    platform::NativeFolder folder_;
    std::uint64_t capacity_;
    std::uint64_t memoryCapacity_;
    std::uint64_t stored_ = 0;
    std::uint64_t held_ = 0;  // bytes of pictures memory holds
    std::uint64_t damaged_ = 0;
    std::list<std::string> byUse_;      // most recently used first
    std::list<std::string> heldByUse_;  // the held ones, most recently used first
    std::unordered_map<std::string, Entry> index_;
};

// True for a cache key: 64 lower-case hexadecimal digits.
[[nodiscard]] bool IsCacheKey(std::string_view name);

}  // namespace plakaru::serve
