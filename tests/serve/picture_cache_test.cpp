// The disk cache over the files port: entries found again after a restart, the least recently
// used going first, and a damaged entry removed rather than served.

#include "serve/picture_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "backends/openssl/openssl_digest.h"
#include "fakes/fake_platform.h"

namespace plakaru::serve {
namespace {

const platform::NativeFolder kFolder{"/var/cache/plakaru-serve"};

class PictureCacheTest : public ::testing::Test {
protected:
    std::string Key(char c) const { return digest.Sha256Hex(std::string(1, c)); }
    static std::optional<Bytes> Found(PictureCache& cache, const std::string& key) {
        const std::shared_ptr<const Bytes> picture = cache.Find(key);
        if (!picture) return std::nullopt;
        return *picture;
    }
    static Bytes Picture(std::size_t size, char fill = 'p') {
        std::string bytes = "GIF89a";
        bytes.resize(size, fill);
        return Bytes(bytes);
    }
    // One entry's bytes on disk for a picture of this size.
    std::uint64_t EntrySize(std::size_t pictureSize) {
        PictureCache probe(files, digest, {"/probe"}, 1 << 20);
        probe.Open();
        probe.Store(Key('z'), Picture(pictureSize));
        return probe.StoredBytes();
    }
    void Damage(const std::string& key, void (*apply)(std::string& entry)) {
        Bytes& stored = files.files.at(kFolder.native + "/" + key);
        std::string bytes = stored.raw();
        apply(bytes);
        stored = Bytes(bytes);
    }

    fakes::FakeFiles files;
    platform::openssl::OpensslDigest digest;
};

TEST_F(PictureCacheTest, AStoredPictureIsFoundWithItsBytesAlsoAfterARestart) {
    {
        PictureCache cache(files, digest, kFolder, 1 << 20);
        ASSERT_TRUE(cache.Open());
        EXPECT_FALSE(cache.Find(Key('a')));
        cache.Store(Key('a'), Picture(100));
        EXPECT_EQ(Found(cache, Key('a')), Picture(100));
    }
    files.files[kFolder.native + "/notes.txt"] = Bytes(std::string("not an entry"));
    PictureCache again(files, digest, kFolder, 1 << 20);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.Entries(), 1u);
    EXPECT_EQ(Found(again, Key('a')), Picture(100));
    EXPECT_TRUE(files.files.contains(kFolder.native + "/notes.txt"));
}

TEST_F(PictureCacheTest, TheLeastRecentlyUsedGoFirstAndTheOrderSurvivesARestart) {
    const std::uint64_t entry = EntrySize(1000);
    {
        PictureCache cache(files, digest, kFolder, 3 * entry);
        ASSERT_TRUE(cache.Open());
        cache.Store(Key('a'), Picture(1000));
        cache.Store(Key('b'), Picture(1000));
        cache.Store(Key('c'), Picture(1000));
        ASSERT_TRUE(cache.Find(Key('a')));  // a is now more recent than b and c
        cache.Store(Key('d'), Picture(1000));
        EXPECT_FALSE(cache.Find(Key('b')));
        EXPECT_EQ(cache.StoredBytes(), 3 * entry);
    }
    EXPECT_FALSE(files.files.contains(kFolder.native + "/" + Key('b')));
    // Restarted with room for two: c, the least recently used, goes at once.
    PictureCache smaller(files, digest, kFolder, 2 * entry);
    ASSERT_TRUE(smaller.Open());
    EXPECT_EQ(smaller.Entries(), 2u);
    EXPECT_FALSE(smaller.Find(Key('c')));
    EXPECT_TRUE(smaller.Find(Key('a')));
    EXPECT_TRUE(smaller.Find(Key('d')));
}

TEST_F(PictureCacheTest, ADamagedEntryIsRemovedAndNeverServed) {
    struct DamageRow {
        const char* what;
        void (*apply)(std::string& entry);
    };
    const DamageRow damages[] = {
        {"a picture byte changed", [](std::string& entry) { entry.back() ^= 1; }},
        {"cut short", [](std::string& entry) { entry.resize(entry.size() - 10); }},
        {"cut inside its head", [](std::string& entry) { entry.resize(30); }},
        {"empty", [](std::string& entry) { entry.clear(); }},
        {"its recorded digest changed", [](std::string& entry) { entry[30] = entry[30] == '0' ? '1' : '0'; }},
    };
    for (const DamageRow& damage : damages) {
        SCOPED_TRACE(std::string(damage.what));
        files.files.clear();
        PictureCache cache(files, digest, kFolder, 1 << 20);
        ASSERT_TRUE(cache.Open());
        cache.Store(Key('a'), Picture(500, 'q'));
        Damage(Key('a'), damage.apply);
        EXPECT_FALSE(cache.Find(Key('a')));
        EXPECT_EQ(cache.Damaged(), 1u);
        EXPECT_FALSE(files.files.contains(kFolder.native + "/" + Key('a')));
        EXPECT_EQ(cache.Entries(), 0u);
        EXPECT_EQ(cache.StoredBytes(), 0u);
    }
}

TEST_F(PictureCacheTest, PicturesReadOnceAreHeldInMemoryWithinItsBoundAndADamagedFileIsFoundWhenReadAgain) {
    // Memory holds one picture of this size.
    PictureCache cache(files, digest, kFolder, 1 << 20, 150);
    ASSERT_TRUE(cache.Open());
    cache.Store(Key('a'), Picture(100, 'a'));
    cache.Store(Key('b'), Picture(100, 'b'));
    ASSERT_EQ(Found(cache, Key('a')), Picture(100, 'a'));
    Damage(Key('a'), [](std::string& entry) { entry.back() ^= 1; });
    EXPECT_EQ(Found(cache, Key('a')), Picture(100, 'a')) << "held: the file is not read again";
    EXPECT_EQ(cache.Damaged(), 0u);
    ASSERT_EQ(Found(cache, Key('b')), Picture(100, 'b'));  // takes a's place in memory
    EXPECT_EQ(Found(cache, Key('a')), std::nullopt) << "read again, the damage is found";
    EXPECT_EQ(cache.Damaged(), 1u);
    EXPECT_EQ(Found(cache, Key('b')), Picture(100, 'b'));
}

TEST_F(PictureCacheTest, APictureLargerThanTheWholeCacheIsNotStoredAndDisplacesNothing) {
    PictureCache cache(files, digest, kFolder, EntrySize(100));
    ASSERT_TRUE(cache.Open());
    cache.Store(Key('a'), Picture(100));
    cache.Store(Key('b'), Picture(101));
    EXPECT_TRUE(cache.Find(Key('a')));
    EXPECT_FALSE(cache.Find(Key('b')));
}

TEST_F(PictureCacheTest, AFolderThatCannotBeMadeFailsTheOpening) {
    files.failWrites = true;
    PictureCache cache(files, digest, kFolder, 1 << 20);
    EXPECT_FALSE(cache.Open());
}

}  // namespace
}  // namespace plakaru::serve
