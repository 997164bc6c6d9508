// The disk cache over the files port: entries found again after a restart, the least recently
// used going first, and a damaged entry removed rather than served.

#include "serve/picture_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

TEST_F(PictureCacheTest, FindHeldGivesOnlyWhatMemoryHoldsAndCountsAsAUseOfBothTiers) {
    const std::uint64_t entry = EntrySize(100);
    // Room for three entries on disk and two pictures in memory.
    PictureCache cache(files, digest, kFolder, 3 * entry, 250);
    ASSERT_TRUE(cache.Open());
    for (const char key : {'a', 'b', 'c'}) cache.Store(Key(key), Picture(100, key));
    EXPECT_FALSE(cache.FindHeld(Key('a'))) << "on disk only: the disk is not read";
    const std::shared_ptr<const Bytes> a = cache.Find(Key('a'));
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.FindHeld(Key('a')), a);
    ASSERT_TRUE(cache.Find(Key('b')));
    ASSERT_TRUE(cache.FindHeld(Key('a')));  // memory: a before b; disk: a, b, c
    ASSERT_TRUE(cache.Find(Key('c')));      // memory lets b go, not a
    EXPECT_TRUE(cache.FindHeld(Key('a')));
    EXPECT_FALSE(cache.FindHeld(Key('b')));
    ASSERT_TRUE(cache.FindHeld(Key('c')));
    EXPECT_TRUE(cache.FindHeld(Key('a')));  // disk: a, c, b
    cache.Store(Key('d'), Picture(100, 'd'));
    EXPECT_FALSE(files.files.contains(kFolder.native + "/" + Key('b')));
    EXPECT_EQ(Found(cache, Key('a')), Picture(100, 'a'));
    EXPECT_EQ(Found(cache, Key('c')), Picture(100, 'c'));
    EXPECT_FALSE(cache.FindHeld(Key('z')));
}

TEST_F(PictureCacheTest, HeldPicturesFoundOnManyThreadsWhileTheLoopStoresAndReadsAreAlwaysTheirOwn) {
    // Room for eight entries on disk, four pictures in memory: the loop's stores and reads keep
    // letting pictures go, in both tiers, while other threads look for them.
    constexpr int kPictures = 24;
    PictureCache cache(files, digest, kFolder, 8 * EntrySize(300), 4 * 300 + 100);
    ASSERT_TRUE(cache.Open());
    const auto pictureOf = [](int i) { return Picture(300, static_cast<char>('A' + i)); };
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&, t] {
            for (int turn = t; !done; ++turn) {
                const int i = turn % kPictures;
                if (const std::shared_ptr<const Bytes> held =
                        cache.FindHeld(Key(static_cast<char>('A' + i)))) {
                    ++found;
                    if (*held != pictureOf(i)) ++wrong;
                }
            }
        });
    }
    // Each round: six often asked for (more than memory holds), and two seldom (past the disk's room).
    for (int round = 0; round < 200; ++round) {
        for (const int i : {0, 1, 2, 3, 4, 5, 6 + (2 * round) % 18, 6 + (2 * round + 1) % 18}) {
            const std::string key = Key(static_cast<char>('A' + i));
            if (const std::shared_ptr<const Bytes> picture = cache.Find(key)) {
                if (*picture != pictureOf(i)) ++wrong;
            } else {
                cache.Store(key, pictureOf(i));
            }
        }
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(found, 0);
    EXPECT_LE(cache.StoredBytes(), 8 * EntrySize(300));
    EXPECT_EQ(cache.Damaged(), 0u);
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
