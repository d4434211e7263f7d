// The cabinet seam loads libmspack when the first reader is made. A reader whose library
// cannot be loaded, or lacks libmspack's functions, takes every cabinet for a damaged one
// (nothing listed, nothing extracted), never crashes; a missing file stays unreadable.
#include "CabBuilder.h"
#include "TempDir.h"
#include "platform/cabinet.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;
using namespace testing_helpers;

TEST(CabinetLibrary, AReaderWithoutItsLibraryTakesEveryCabinetForADamagedOne) {
    TempDir dir;
    const QString cab = dir.file("good.cab");
    WriteFile(cab, StoredCabinet({{.name = "good.txt", .data = "good\n"}}));
    const QString output = dir.file("out");
    const int fd = ::open(QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);

    // The control: the process's library reads the cabinet.
    {
        CabinetReader reader;
        ASSERT_EQ(reader.Open(cab), CabOpenResult::Ok);
        ASSERT_EQ(reader.Files().size(), 1u);
        EXPECT_EQ(reader.Files()[0].name, "good.txt");
        EXPECT_TRUE(IsCabinet(cab));
    }
    // A missing file, and a real library that has none of libmspack's functions.
    for (const char* library : {"/nonexistent/korrix-test/libmspack.so.0", "libc.so.6"}) {
        SCOPED_TRACE(library);
        CabinetReader reader{std::string(library)};
        EXPECT_EQ(reader.Open(cab), CabOpenResult::NotCabinet);
        EXPECT_TRUE(reader.Files().empty());
        EXPECT_FALSE(reader.Extract(0, fd, [](int) {}).ok);
        EXPECT_EQ(reader.Open(dir.file("missing.cab")), CabOpenResult::Unreadable);
    }
    ::close(fd);
    EXPECT_EQ(QFile(output).size(), 0);
}
