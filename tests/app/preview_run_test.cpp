// A job run whose bytes also go to the preview.
#include "app/preview_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::TempDir;

// Runs a two-record job against a fake print system and checks that the queue receives the job
// while the preview folder still gets its pictures and index page. The fake lists two queues, so
// starting on "Test" shows that the layout's Device was followed, not the first name in the list.
TEST(PreviewedJob, JobsSentToAQueueArePreviewedToo) {
    TempDir dir;
    test::FakePrintSystem queues;
    queues.names = {"Other", "Test"};
    LabelEnvironment env;
    env.printers = &queues;
    JobRunner job(std::move(env));
    job.commands.layout.LoadFromText("[Printer]\nDevice=Test\nWidth=104\nHeight=20\n");
    job.dataFileName = dir.Write("data.txt", "a\nb\n");
    PreviewRequest request;
    request.folder = dir / "pics";
    RunPreviewedJob(job, request, nullptr, &queues);
    EXPECT_EQ(queues.startedOn, "Test");
    EXPECT_TRUE(queues.finished);
    EXPECT_NE(queues.Job().find(Bytes("<ESC>Q1<ESC>Z")), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "pics/label-00002.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "pics/index.html"));
}

}  // namespace
}  // namespace quern
