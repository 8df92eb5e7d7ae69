#include "platform/storage/AtomicFile.h"

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/storage/StorageError.h"

namespace mf {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("mf_atomic_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::vector<std::uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNoTemporary)
{
    const fs::path target = dir_ / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(target, Text("first")));
    ASSERT_TRUE(WriteFileAtomically(target, Text("second")));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("second"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A crash between writing the temporary file and the rename: the old file is
// whole and readable, the next save gets through despite the leftover, and
// the owner of the folder clears leftovers away (links removed, not followed).
TEST_F(AtomicFileTest, InterruptedBeforeTheRenameKeepsTheOldFile)
{
    const fs::path target = dir_ / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(target, Text("old contents")));
    fs::path leftover;
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.WriteTemp(Text("new")));
        leftover = writer.TempPath();
        writer.Abandon();
    }
    EXPECT_TRUE(fs::exists(leftover));
    EXPECT_EQ(leftover.parent_path(), dir_);
    EXPECT_EQ(ReadFileBytes(target, 100), Text("old contents"));

    ASSERT_TRUE(WriteFileAtomically(target, Text("newer")));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("newer"));

    ASSERT_TRUE(WriteFileAtomically(dir_ / "victim", Text("victim")));
    fs::create_symlink(dir_ / "victim", dir_ / "save.dat.tmp");
    ASSERT_TRUE(WriteFileAtomically(dir_ / "save.dat.bak", Text("unrelated")));
    EXPECT_EQ(RemoveLeftoverTemps(target), 2);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::is_symlink(dir_ / "save.dat.tmp"));
    EXPECT_EQ(ReadFileBytes(dir_ / "victim", 100), Text("victim"));
    EXPECT_EQ(ReadFileBytes(dir_ / "save.dat.bak", 100), Text("unrelated"));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("newer"));
}

// Links planted at temporary names (the old fixed one and the next ones this
// process would pick) are skipped, never written through; the target ends a
// regular file of our own.
TEST_F(AtomicFileTest, PlantedLinksAreNeverWrittenThrough)
{
    const fs::path target = dir_ / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(dir_ / "victim", Text("victim")));
    fs::create_symlink(dir_ / "victim", dir_ / "save.dat.tmp");
    for (int n = 0; n < 8; ++n)
        fs::create_symlink(dir_ / "victim",
                           dir_ / ("save.dat.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
    for (const char* text : {"one", "two"})
        ASSERT_TRUE(WriteFileAtomically(target, Text(text)));
    EXPECT_EQ(ReadFileBytes(dir_ / "victim", 100), Text("victim"));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("two"));
}

// Writers that overlap on one file each use a temporary of their own: every
// write succeeds and a reader only ever sees one whole version.
TEST_F(AtomicFileTest, OverlappingWritersNeverShowATornOrEmptyFile)
{
    const fs::path target = dir_ / "save.dat";
    const std::vector<std::uint8_t> a(3000, 'a'), b(1500, 'b');
    ASSERT_TRUE(WriteFileAtomically(target, a));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, bad{0};
    auto writer = [&](const std::vector<std::uint8_t>& bytes) {
        for (int i = 0; i < 150; ++i)
            if (!WriteFileAtomically(target, bytes))
                ++failures;
    };
    std::thread reader([&] {
        while (!done) {
            const auto seen = ReadFileBytes(target, 4000);
            if (seen != a && seen != b)
                ++bad;
        }
    });
    std::thread w1(writer, std::cref(a)), w2(writer, std::cref(b));
    w1.join();
    w2.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailuresAreReportedAndLoseNothing)
{
    const fs::path target = dir_ / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(target, Text("kept")));

    // The rename cannot replace a folder: the temporary file is cleaned away.
    const fs::path folder = dir_ / "folder.dat";
    fs::create_directories(folder / "inside");
    const WriteResult renamed = WriteFileAtomically(folder, Text("x"));
    EXPECT_FALSE(renamed);
    EXPECT_NE(renamed.error.find("cannot replace " + folder.string()), std::string::npos) << renamed.error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "the file and the folder";

    const WriteResult missing = WriteFileAtomically(dir_ / "no" / "such" / "save.dat", Text("x"));
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;

    EXPECT_EQ(ReadFileBytes(target, 100), Text("kept"));
}

TEST_F(AtomicFileTest, ReadingIsBounded)
{
    const fs::path target = dir_ / "big.dat";
    ASSERT_TRUE(WriteFileAtomically(target, std::vector<std::uint8_t>(1000, 7)));
    EXPECT_EQ(ReadFileBytes(target, 1000).size(), 1000u);
    EXPECT_THROW(ReadFileBytes(target, 999), StorageError);
    EXPECT_THROW(ReadFileBytes(dir_ / "absent.dat", 1000), StorageError);
    EXPECT_THROW(ReadFileBytes(dir_, 1000), StorageError);
}

} // namespace
} // namespace mf
