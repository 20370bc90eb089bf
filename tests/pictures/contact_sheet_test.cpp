// The preview folder holds the pictures and sheet of one run, and the sheet's title is the
// job's name as it is.
#include "pictures/contact_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/text/codepage.h"
#include "support/bytes.h"
#include "support/render.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

const std::string kTwoLabels = Bytes("<ESC>A<ESC>Q1<ESC>Z<ESC>A<ESC>Q1<ESC>Z");

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Draws the labels of the job into the folder; finishes the sheet when asked.
void Preview(const std::string& folder, const std::string& job, bool finish,
             const std::string& title = "job.prn") {
    PreviewFolder sheet(folder, title);
    PreviewInterpreter preview(test::Geometry(16, 8, 8), CodePage("UTF-8"), sheet);
    preview.Feed(job);
    if (finish)
        preview.Finish();
}

TEST(PreviewFolder, TitleMarkersInTheJobsNameStayAsTheyAre) {
    TempDir dir;
    Preview(dir / "s", kTwoLabels, true, "%TITLE%-%TITLE%.prn");
    const std::string sheet = ReadFile(dir / "s/index.html");
    EXPECT_NE(sheet.find("<title>標籤預覽 — %TITLE%-%TITLE%.prn</title>"), std::string::npos);
    EXPECT_NE(sheet.find("<h1>標籤預覽 — %TITLE%-%TITLE%.prn</h1>"), std::string::npos);
}

TEST(PreviewFolder, HoldsTheFilesOfOneRunOnly) {
    TempDir dir;
    const std::string folder = dir / "s";
    fs::create_directories(folder);
    for (const char* name : {"label-00001.png", "label-00002.png", "label-00003.png",
                             "label-123456.png", "index.html", "notes.txt", "label-x.png"})
        dir.Write("s/" + std::string(name), "old");
    const std::set<std::string> others = {"notes.txt", "label-x.png"};

    // A failed run leaves the user's files and none of its own (nor the earlier run's).
    Preview(folder, kTwoLabels, false);
    EXPECT_EQ(FilesIn(folder), others);

    // A shorter run shows its own pictures only.
    Preview(folder, kTwoLabels, true);
    std::set<std::string> want = others;
    want.insert({"label-00001.png", "label-00002.png", "index.html"});
    EXPECT_EQ(FilesIn(folder), want);

    // A folder that a failed run made is gone again.
    Preview(dir / "new", kTwoLabels, false);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

// Links planted in the folder where the run's files go (their part files included) are
// replaced, never written through.
TEST(PreviewFolder, LinksInTheFolderAreNeverWrittenThrough) {
    TempDir dir;
    const std::string victim = dir.Write("victim", "keep me");
    fs::create_directories(dir / "s");
    for (const char* name :
         {"index.html.part", "label-00001.png.part", "label-00002.png", "index.html"})
        fs::create_symlink(victim, dir / ("s/" + std::string(name)));
    Preview(dir / "s", kTwoLabels, true);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(dir / "s/label-00002.png").substr(1, 3), "PNG");
    EXPECT_FALSE(fs::is_symlink(dir / "s/index.html"));
    EXPECT_EQ(FilesIn(dir / "s"),
              (std::set<std::string>{"index.html", "label-00001.png", "label-00002.png"}));
}

}  // namespace
}  // namespace quern::test
