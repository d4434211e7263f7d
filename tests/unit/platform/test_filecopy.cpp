// The file-copy helpers: the block sizes of a copy, every size copied exactly, failures
// that leave the source whole, and which paths are folders.
#include "platform/filecopy.h"

#include "platform/errors.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// ---- CopyFileData ------------------------------------------------------------------------

struct BlockCase {
    std::int64_t size;
    // The expected sizes in order, 102400 bytes to a full block. The last entry is always the
    // short one, and is 0 when the size is an exact multiple: 204800 gives 102400, 102400, 0.
    std::vector<std::int64_t> blocks;
};

class CopyBlocksTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CopyBlocksTest, MovesFullBlocksThenTheRest) {
    EXPECT_EQ(platform::CopyBlockSizes(GetParam().size), GetParam().blocks);
}

// The generator names each case after its size, as in "s102400". Test names must be unique within
// the suite, so a size can be listed once.
INSTANTIATE_TEST_SUITE_P(Sizes, CopyBlocksTest,
                         ::testing::Values(BlockCase{0, {0}}, BlockCase{1, {1}}, BlockCase{102399, {102399}},
                                           BlockCase{102400, {102400, 0}}, BlockCase{102401, {102400, 1}},
                                           BlockCase{204800, {102400, 102400, 0}},
                                           BlockCase{204801, {102400, 102400, 1}}),
                         [](const auto& info) { return "s" + std::to_string(info.param.size); });

// The i / 251 term keeps the bytes from repeating every 256, so a block written twice or in the
// wrong place shows up: byte 0 is 0, while byte 102400, the first of the second block, is 151.
QByteArray Pattern(qsizetype size) {
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i) b[i] = char((i * 131 + i / 251) & 0xFF);
    return b;
}

TEST(CopyFileData, CopiesEverySizeExactly) {
    for (qsizetype size : {0, 1, 102399, 102400, 2 * 102400 + 1}) {
        TempDir dir;
        const QByteArray data = Pattern(size);
        WriteFile(dir.file("a.dbb"), data);
        // 300000 is more than the largest size copied, 204801, so a target that was not emptied
        // would keep a tail of 'z'.
        WriteFile(dir.file("a.db1"), QByteArray(300000, 'z')); // a longer leftover is emptied first
        platform::CopyFileData(dir.file("a.dbb"), dir.file("a.db1"));
        EXPECT_EQ(ReadFile(dir.file("a.db1")), data) << size;
        EXPECT_EQ(ReadFile(dir.file("a.dbb")), data) << "source untouched";
    }
}

TEST(CopyFileData, Failures) {
    TempDir dir;
    WriteFile(dir.file("src"), "datos");
    EXPECT_THROW(platform::CopyFileData(dir.file("nada"), dir.file("dst")), platform::FileError);
    // This holds the order of the opens: source first, then target.
    EXPECT_FALSE(QFile::exists(dir.file("dst"))) << "no target when the source cannot be opened";
    // Missing folders on the way to the target are not created.
    EXPECT_THROW(platform::CopyFileData(dir.file("src"), dir.file("no/such/dst")), platform::FileError);
    EXPECT_THROW(platform::CopyFileData(dir.path(), dir.file("dst")), platform::FileError) << "a folder is no source";
    EXPECT_THROW(platform::CopyFileData(dir.file("src"), dir.file("src")), platform::FileError);
    // The same file under another spelling, which comparing the two paths as text would let
    // through. Opening it as the target would empty the source before it was read.
    EXPECT_THROW(platform::CopyFileData(dir.file("src"), dir.path() + "/./src"), platform::FileError);
    EXPECT_EQ(ReadFile(dir.file("src")), QByteArray("datos")) << "copying onto itself loses nothing";
}

// ---- IsDirectory -------------------------------------------------------------------------

TEST(IsDirectory, OnlyExistingFolders) {
    TempDir dir;
    WriteFile(dir.file("f"), "x");
    QDir(dir.path()).mkdir("down");
    QFile::link(dir.file("down"), dir.file("enlace"));
    EXPECT_TRUE(platform::IsDirectory(dir.path()));
    EXPECT_TRUE(platform::IsDirectory(dir.file("down")));
    EXPECT_TRUE(platform::IsDirectory(dir.file("down/")));
    // A link counts as what it points to.
    EXPECT_TRUE(platform::IsDirectory(dir.file("enlace")));
    EXPECT_FALSE(platform::IsDirectory(dir.file("f")));
    EXPECT_FALSE(platform::IsDirectory(dir.file("nada")));
    // The path runs through a regular file, which reads as false like a missing one.
    EXPECT_FALSE(platform::IsDirectory(dir.file("f/down")));
    EXPECT_FALSE(platform::IsDirectory(""));
}

} // namespace
