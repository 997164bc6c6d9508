#include "serve/picture_cache.h"

#include <algorithm>
#include <vector>

#include "picture/picture_header.h"

namespace plakaru::serve {

namespace {

// An entry: this line, the picture's SHA-256 in hexadecimal on a line of its own, the picture.
constexpr std::string_view kEntryMark = "plakaru picture cache 1\n";
constexpr std::size_t kDigestLine = 64 + 1;

std::string EntryBytes(const platform::Digest& digest, const Bytes& picture) {
    std::string entry(kEntryMark);
    entry += digest.Sha256Hex(picture.view());
    entry += '\n';
    entry += picture.view();
    return entry;
}

// The picture an entry holds, when the entry is whole and its picture matches its digest.
std::optional<Bytes> PictureOf(const platform::Digest& digest, const Bytes& entry) {
    const std::string_view bytes = entry.view();
    if (!bytes.starts_with(kEntryMark) || bytes.size() < kEntryMark.size() + kDigestLine) return std::nullopt;
    const std::string_view recorded = bytes.substr(kEntryMark.size(), kDigestLine - 1);
    if (bytes[kEntryMark.size() + kDigestLine - 1] != '\n') return std::nullopt;
    const std::string_view picture = bytes.substr(kEntryMark.size() + kDigestLine);
    if (digest.Sha256Hex(picture) != recorded) return std::nullopt;
    Bytes found{picture};
    if (picture::SniffPictureFormat(found) == picture::PictureFormat::Unknown) return std::nullopt;
    return found;
}

}  // namespace

bool IsCacheKey(std::string_view name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

PictureCache::PictureCache(platform::Files& files, const platform::Digest& digest,
                           platform::NativeFolder folder, std::uint64_t capacityBytes,
                           std::uint64_t memoryBytes)
    : files_(files),
      digest_(digest),
      folder_(std::move(folder)),
      capacity_(capacityBytes),
      memoryCapacity_(std::min(memoryBytes, capacityBytes)) {}

PictureCache::~PictureCache() {
    // Least recently used first, so that each mark is later than the one before.
    const std::vector<std::string> held(heldByUse_.rbegin(), heldByUse_.rend());
    MarkUsed(held);
}

bool PictureCache::Open() {
    if (!files_.MakeFolder(folder_)) return false;
    files_.RemoveLeftoverTemporaryFiles(folder_);
    std::vector<platform::Files::StoredFile> found = files_.ListFiles(folder_);
    // Oldest use first, so that each one remembered after it is more recent.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    std::vector<std::string> gone;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& file : found) {
            if (IsCacheKey(file.name.view())) Remember(file.name.str(), file.bytes);
        }
        // A cache made larger than the bound now (a smaller --cache-size) shrinks at once.
        while (stored_ > capacity_ && !byUse_.empty()) {
            gone.push_back(byUse_.back());
            Forget(gone.back());
        }
    }
    for (const std::string& key : gone) files_.RemoveFile(folder_, Text(key));
    return true;
}

std::shared_ptr<const Bytes> PictureCache::FindHeld(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end() || !found->second.held) return nullptr;
    return Touch(found->second);
}

std::shared_ptr<const Bytes> PictureCache::Find(const std::string& key) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        if (std::shared_ptr<const Bytes> held = Touch(found->second)) return held;
    }
    // Only the loop adds or removes entries: the entry is still there after the reading.
    const std::optional<Bytes> stored = files_.ReadFile(folder_, Text(key), capacity_);
    std::optional<Bytes> picture = stored ? PictureOf(digest_, *stored) : std::nullopt;
    if (!picture) {
        ++damaged_;
        files_.RemoveFile(folder_, Text(key));
        const std::lock_guard lock(mutex_);
        Forget(key);
        return nullptr;
    }
    files_.MarkUsed(folder_, Text(key));
    auto shared = std::make_shared<const Bytes>(std::move(*picture));
    std::vector<std::string> released;
    {
        const std::lock_guard lock(mutex_);
        released = Hold(index_.at(key), shared);
    }
    MarkUsed(released);
    return shared;
}

std::shared_ptr<const Bytes> PictureCache::Touch(Entry& entry) {
    byUse_.splice(byUse_.begin(), byUse_, entry.use);
    if (entry.held) heldByUse_.splice(heldByUse_.begin(), heldByUse_, entry.heldUse);
    return entry.held;
}

std::vector<std::string> PictureCache::Hold(Entry& entry, std::shared_ptr<const Bytes> picture) {
    std::vector<std::string> released;
    if (picture->size() > memoryCapacity_) return released;
    while (held_ + picture->size() > memoryCapacity_ && !heldByUse_.empty()) {
        released.push_back(heldByUse_.back());
        Release(index_.at(released.back()));
    }
    held_ += picture->size();
    entry.held = std::move(picture);
    heldByUse_.push_front(*entry.use);
    entry.heldUse = heldByUse_.begin();
    return released;
}

// The picture leaves memory.
void PictureCache::Release(Entry& entry) {
    if (!entry.held) return;
    held_ -= entry.held->size();
    entry.held.reset();
    heldByUse_.erase(entry.heldUse);
}

void PictureCache::MarkUsed(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) files_.MarkUsed(folder_, Text(key));
}

void PictureCache::Store(const std::string& key, const Bytes& picture) {
    const Bytes entry(EntryBytes(digest_, picture));
    if (entry.size() > capacity_) return;
    std::vector<std::string> gone;
    {
        const std::lock_guard lock(mutex_);
        Forget(key);
        while (stored_ + entry.size() > capacity_ && !byUse_.empty()) {
            gone.push_back(byUse_.back());
            Forget(gone.back());
        }
    }
    for (const std::string& oldest : gone) files_.RemoveFile(folder_, Text(oldest));
    if (!files_.WriteFileReplacing(folder_, Text(key), entry)) return;
    const std::lock_guard lock(mutex_);
    Remember(key, entry.size());
}

std::uint64_t PictureCache::StoredBytes() const {
    const std::lock_guard lock(mutex_);
    return stored_;
}

std::size_t PictureCache::Entries() const {
    const std::lock_guard lock(mutex_);
    return index_.size();
}

void PictureCache::Forget(const std::string& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return;
    Release(found->second);
    stored_ -= found->second.bytes;
    byUse_.erase(found->second.use);
    index_.erase(found);
}

void PictureCache::Remember(const std::string& key, std::uint64_t bytes) {
    Forget(key);
    byUse_.push_front(key);
    Entry entry;
    entry.bytes = bytes;
    entry.use = byUse_.begin();
    index_[key] = std::move(entry);
    stored_ += bytes;
}

}  // namespace plakaru::serve
