// Whole-file reads of inputs that must be regular files, and the identity of files.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/error.h"
#include "support/run.h"

namespace quern::test {
namespace {

// Runs f and returns the message of the QuernError it throws, or "no error" when it returns
// normally, so a call that wrongly succeeds shows up as a text mismatch. An exception of another
// type is not caught here and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const QuernError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ReadRegularFile, ReadsFilesAndRefusesWhatIsNotOne) {
    TempDir dir;
    const std::string file = dir.Write("a.bin", std::string("a\0b", 3));
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
    // The read follows the link to the file behind it. The cap is inclusive: 3 bytes pass with a
    // cap of 3, while the table below has the same file refused with a cap of 2. The NUL must not
    // end the content early.
    EXPECT_EQ(ReadRegularFile(dir / "link", 3), std::string("a\0b", 3));

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        std::int64_t maxBytes;
        std::string want;
    };
    const Case cases[] = {
        // A FIFO without a writer would block for ever; a device would read until memory ends.
        {"a FIFO", dir / "fifo", 100,
         "檔案 \"" + (dir / "fifo") + "\" 不是一般檔案 (FIFO、裝置或資料夾)"},
        {"a link to a device", dir / "zero", 100,
         "檔案 \"" + (dir / "zero") + "\" 不是一般檔案 (FIFO、裝置或資料夾)"},
        {"a folder", dir.Path(), 100,
         "檔案 \"" + dir.Path() + "\" 不是一般檔案 (FIFO、裝置或資料夾)"},
        {"one byte over the cap", file, 2, "檔案 \"" + file + "\" 過大: 上限 2 位元組"},
        {"missing", dir / "none", 100,
         "Cannot open file \"" + (dir / "none") + "\". No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf([&] { ReadRegularFile(c.path, c.maxBytes); }), c.want);
    }
}

TEST(IdentityOf, LinksAndNamesOfOneFileAreTheSameFile) {
    TempDir dir;
    const std::string file = dir.Write("a", "x");
    dir.Write("b", "x");
    ASSERT_EQ(::symlink(file.c_str(), (dir / "soft").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), (dir / "hard").c_str()), 0);
    EXPECT_EQ(IdentityOf(file), IdentityOf(dir / "soft"));
    EXPECT_EQ(IdentityOf(file), IdentityOf(dir / "hard"));
    // The path climbs out of the folder and back in by name, so its text differs while the file is
    // the same.
    EXPECT_EQ(IdentityOf(file),
              IdentityOf(dir / "../" + std::string(FileNamePart(dir.Path())) + "/a"));
    // Both files hold "x": equal content does not make them the same file.
    EXPECT_NE(IdentityOf(file), IdentityOf(dir / "b"));
    // A missing file has no identity. Two missing paths would therefore compare equal.
    EXPECT_EQ(IdentityOf(dir / "none"), std::nullopt);
}

}  // namespace
}  // namespace quern::test
