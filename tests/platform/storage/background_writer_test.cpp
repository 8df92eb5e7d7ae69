#include "platform/storage/BackgroundWriter.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/storage/AtomicFile.h"

namespace mf {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class BackgroundWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("mf_bgw_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Many saves of two files: each ends with its newest bytes, failures come back
// as reasons in order, and the writer's end writes what is still pending.
TEST_F(BackgroundWriterTest, NewestBytesLandAndFailuresAreReported)
{
    const fs::path a = dir_ / "a.dat", b = dir_ / "b.dat";
    {
        BackgroundWriter writer;
        for (int i = 0; i < 200; ++i) {
            writer.Submit(a, Text("a" + std::to_string(i)));
            if (i % 10 == 0)
                writer.Submit(b, Text("b" + std::to_string(i)));
        }
        writer.Submit(dir_ / "missing" / "c.dat", Text("c"));
        writer.Wait();
        EXPECT_EQ(ReadFileBytes(a, 100), Text("a199"));
        EXPECT_EQ(ReadFileBytes(b, 100), Text("b190"));
        const auto errors = writer.TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("missing/c.dat"), std::string::npos) << errors[0];
        EXPECT_TRUE(writer.TakeErrors().empty());

        writer.Submit(a, Text("last"));
    }
    EXPECT_EQ(ReadFileBytes(a, 100), Text("last"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporaries left";
}

// SubmitCopy takes the bytes as they are at the call, into buffers of jobs
// already written: a caller's buffer changed afterwards, or a recycled buffer
// longer than the new bytes, never shows in a file.
TEST_F(BackgroundWriterTest, SubmitCopyWritesTheBytesOfTheCall)
{
    const fs::path a = dir_ / "a.dat", b = dir_ / "b.dat";
    BackgroundWriter writer;
    std::vector<std::uint8_t> kept = Text("first");
    writer.SubmitCopy(a, kept);
    kept = Text("second");
    writer.SubmitCopy(b, kept);
    kept = Text("changed after");
    writer.Wait();
    EXPECT_EQ(ReadFileBytes(a, 100), Text("first"));
    EXPECT_EQ(ReadFileBytes(b, 100), Text("second"));

    for (int i = 0; i < 6; ++i) {
        kept = Text(i % 2 ? "a longer text than the other" : "s" + std::to_string(i));
        writer.SubmitCopy(i % 3 ? a : b, kept);
        writer.Wait();
        EXPECT_EQ(ReadFileBytes(i % 3 ? a : b, 100), kept) << i;
    }
    EXPECT_TRUE(writer.TakeErrors().empty());
}

// After Cancel nothing submitted before it is written any more.
TEST_F(BackgroundWriterTest, CancelDropsWhatHasNotBegun)
{
    const fs::path a = dir_ / "a.dat";
    BackgroundWriter writer;
    writer.Submit(a, Text("kept or not"));
    writer.Cancel();
    const bool existed = fs::exists(a);
    fs::remove(a);
    writer.Wait();
    EXPECT_FALSE(fs::exists(a)) << "a write came back after the cancel (it had run: " << existed << ")";
}

} // namespace
} // namespace mf
