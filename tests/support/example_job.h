// The example's shipping labels as a job for the tests of printers: run into a file, or
// sent anywhere with options of the test's.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run.h"

namespace quern::test {

// The example's layout, with its data file repeated COPIES times.
struct ExampleJob {
    explicit ExampleJob(int copies = 1) {
        const std::string examples = std::string(QUERN_SOURCE_DIR) + "/examples/";
        dir.Write("shipping.ini", ReadFile(examples + "shipping.ini"));
        // Its picture too, so that the example checks clean.
        dir.Write("logo.bmp", ReadFile(examples + "logo.bmp"));
        std::string data;
        for (int i = 0; i < copies; ++i)
            data += ReadFile(examples + "shipping.txt");
        dir.Write("shipping.txt", data);
    }
    // Runs the job with -o TO and the options MORE, in the environment ENV.
    RunResult Send(const std::string& to, std::vector<std::string> more = {},
                   const std::vector<std::string>& env = {}) const {
        std::vector<std::string> args = {"./shipping.ini", "./shipping.txt"};
        if (!to.empty())
            args.insert(args.end(), {"-o", to});
        args.insert(args.end(), more.begin(), more.end());
        return RunQuern(args, dir.Path(), env);
    }
    // The job as it is written to a file.
    std::string Bytes() const {
        const RunResult r = Send(dir / "job.prn");
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(dir / "job.prn");
    }
    TempDir dir;
};

}  // namespace quern::test
