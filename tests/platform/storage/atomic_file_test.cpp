#include "platform/storage/AtomicFile.h"

#include <filesystem>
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
// whole and readable, and the next save gets through despite the leftover.
TEST_F(AtomicFileTest, InterruptedBeforeTheRenameKeepsTheOldFile)
{
    const fs::path target = dir_ / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(target, Text("old contents")));
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.WriteTemp(Text("new")));
        writer.Abandon();
    }
    EXPECT_TRUE(fs::exists(dir_ / "save.dat.tmp"));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("old contents"));

    ASSERT_TRUE(WriteFileAtomically(target, Text("newer")));
    EXPECT_EQ(ReadFileBytes(target, 100), Text("newer"));
    EXPECT_FALSE(fs::exists(dir_ / "save.dat.tmp"));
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
    EXPECT_FALSE(fs::exists(dir_ / "folder.dat.tmp"));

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
