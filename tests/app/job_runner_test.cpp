// The job run: framing, quantities, label tails, job split and job end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/job_runner.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;

// Built by count, because a literal of NULs would end at its first one. A job starts with these
// ten bytes, has them again after its header, and repeats them before each later group of a split
// job.
const std::string kZeros(10, '\0');

// The writes are kept apart because their boundaries are part of what is tested: a job split and
// the memory clearing each start a new write. Tests that care only for the bytes join them with
// Whole().
struct Job {
    std::string header;
    std::vector<std::string> writes;
    bool finished = false;
    std::string Whole() const {
        std::string all;
        for (const auto& w : writes)
            all += w;
        return all;
    }
};

// Runs the layout (under a [Printer] of the NR family) over the data bytes.
Job RunJob(const std::string& printerKeys, const std::string& data,
           const std::string& objects = "") {
    // Errors of the load and of the run pass through to the caller, and then no Job is returned.
    test::TempDir dir;
    JobRunner job(LabelEnvironment{});
    // Each key must end with a line break, and printerKeys must come before any section, since
    // objects opens sections of its own.
    job.commands.layout.LoadFromText("[Printer]\nDevice=NR-Test\n" + printerKeys + objects);
    job.dataFileName = dir.Write("data.txt", data);
    test::MemorySink sink;
    job.Run(sink);
    // The header is asked of the same commands object that ran the job, so tests compare its place
    // in the stream and not its content.
    return {job.commands.JobHeader(), sink.writes, sink.finished};
}

// Takes the tail in readable form. It is a whole label only for layouts without objects; otherwise
// their commands come before the tail.
std::string Label(const std::string& tail) {
    return Bytes("<ESC>A" + tail + "<ESC>Z");
}

// CR LF, LF and a lone CR each end one record, so the data holds four records: a, b, c and d. With
// no JobSplit they all go out in one write.
TEST(JobRunner, FramingOfAJobWithoutSplit) {
    const Job job = RunJob("", "a\r\nb\nc\rd\n");
    ASSERT_EQ(job.writes.size(), 1u);
    const std::string label = Label("<ESC><NUL>0<ESC>Q1");
    EXPECT_BYTES(kZeros + job.header + kZeros + label + label + label + label, job.Whole());
    EXPECT_TRUE(job.finished);
}

TEST(JobRunner, RecordsOfTheDataFile) {
    struct Case {
        const char* what;
        std::string data;
        int labels;
    };
    // A break ends a record and does not start one: "a\n\n" is "a" and one empty record, so 2
    // labels, and "\n" alone is one empty record.
    const Case cases[] = {
        {"a break at the end adds no record", "a\r\n", 1},
        {"no break at the end", "a\r\nb", 2},
        {"an empty line in the middle is a record", "a\r\n\r\nb\r\n", 3},
        {"two breaks at the end: one empty record", "a\n\n", 2},
        {"a byte-order mark is not a record", "\xEF\xBB\xBF", 0},
        {"only a break", "\n", 1},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const Job job = RunJob("", c.data);
        const std::string whole = job.Whole();
        int labels = 0;
        // Counts the default quantity together with the end of the frame, a pair that stands once
        // in each label.
        for (std::size_t at = 0; (at = whole.find(Bytes("<ESC>Q1<ESC>Z"), at)) != std::string::npos;
             ++at) {
            ++labels;
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(JobRunner, EmptyDataFileSendsTheLeadingZerosOnly) {
    const Job job = RunJob("ClearMemory=1\n", "");
    // Without a record neither the header nor the second ten zeros are sent, but the ending that
    // ClearMemory asks for still is.
    EXPECT_BYTES(kZeros + std::string(100, '\0') + Bytes("<ESC>A<ESC>*<ESC>Z"), job.Whole());
    EXPECT_TRUE(job.finished);
}

TEST(JobRunner, ByteOrderMarkIsNotPartOfTheFirstRecord) {
    // The quantity is read from bytes 1 and 2. If the three mark bytes counted as part of the
    // record, those two would be mark bytes and not "12".
    const Job job = RunJob("QtyFixed=0\nQtyStart=1\nQtyLength=2\n",
                           "\xEF\xBB\xBF"
                           "12\r\n");
    EXPECT_NE(job.Whole().find(Bytes("<ESC>Q12<ESC>Z")), std::string::npos);
}

TEST(JobRunner, Quantities) {
    struct Case {
        const char* what;
        const char* keys;
        const char* record;
        const char* tail;
    };
    // In fixed-length records QtyStart counts bytes from 1: of "x  12 y", start 2 and length 5
    // take "  12 ", trimmed to 12. In delimited records it is a field number and QtyLength is not
    // needed. Both forms share the fallbacks: a blank, empty or absent value gives 0, and text
    // that is no number gives 1. The value "x10" is a number, 16.
    const Case cases[] = {
        {"fixed for every label", "QtyFixed=3\n", "99", "<ESC><NUL>0<ESC>Q3"},
        {"from the record, trimmed", "QtyFixed=0\nQtyStart=2\nQtyLength=5\n", "x  12 y",
         "<ESC><NUL>0<ESC>Q12"},
        {"hexadecimal", "QtyFixed=0\nQtyStart=1\nQtyLength=3\n", "x10", "<ESC><NUL>0<ESC>Q16"},
        {"blank field", "QtyFixed=0\nQtyStart=1\nQtyLength=3\n", "   ab", "<ESC><NUL>0<ESC>Q0"},
        {"not a number", "QtyFixed=0\nQtyStart=1\nQtyLength=2\n", "5x", "<ESC><NUL>0<ESC>Q1"},
        {"start below 1 counts as 1", "QtyFixed=0\nQtyStart=-3\nQtyLength=1\n", "7",
         "<ESC><NUL>0<ESC>Q7"},
        {"start past the end", "QtyFixed=0\nQtyStart=9\nQtyLength=1\n", "7", "<ESC><NUL>0<ESC>Q0"},
        {"negative length", "QtyFixed=0\nQtyStart=1\nQtyLength=-1\n", "7", "<ESC><NUL>0<ESC>Q0"},
        {"delimited: field QtyStart", "QtyFixed=0\nFormat=CSV\nQtyStart=2\n", "a, 4 ,c",
         "<ESC><NUL>0<ESC>Q4"},
        {"delimited: quoted field", "QtyFixed=0\nFormat=CSV\nQtyStart=2\n", "a,\" 5\"",
         "<ESC><NUL>0<ESC>Q5"},
        {"delimited: beyond the fields", "QtyFixed=0\nFormat=CSV\nQtyStart=3\n", "a,4",
         "<ESC><NUL>0<ESC>Q0"},
        {"delimited: not a number", "QtyFixed=0\nFormat=CSV\nQtyStart=1\n", "a,4",
         "<ESC><NUL>0<ESC>Q1"},
        {"delimited: empty field", "QtyFixed=0\nFormat=CSV\nQtyStart=2\n", "a,,3",
         "<ESC><NUL>0<ESC>Q0"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const Job job = RunJob(c.keys, std::string(c.record) + "\r\n");
        // One record makes one label, so the comparison covers the whole job and not just its
        // tail.
        EXPECT_BYTES(kZeros + job.header + kZeros + Label(c.tail), job.Whole());
    }
}

TEST(JobRunner, DelimitedQuantityNeedsAFieldNumber) {
    try {
        // Field numbers start at 1. A 0 is an error and not an empty field, unlike a number beyond
        // the last field, which gives quantity 0.
        RunJob("QtyFixed=0\nFormat=CSV\nQtyStart=0\n", "1,2\r\n");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(e.Code(), "Q105");
        EXPECT_EQ(e.Part("value"), "0");
        EXPECT_EQ(e.Part("line"), "1");
    }
}

TEST(JobRunner, CutTails) {
    struct Case {
        const char* what;
        const char* keys;
        int records;
        std::vector<const char*> tails;  // one a label
        std::size_t splitGroup = 0;      // JobSplit of the keys: each later group starts with zeros
    };
    // Without CutMode=1 the cutter value goes into each tail, padded to at least four digits, with
    // the sign outside them: -5 gives -0005 and 12345 stays whole. Only -1 differs, as it marks
    // the last label alone. In mode 1 the tail says whether to cut: Cutter=2 over five records
    // cuts after labels 2 and 4, and after 5 because it is the last. With Cutter=-1 and quantity
    // 3, the last label carries the 3 in its cut command and sends Q1.
    const Case cases[] = {
        {"cutter every label",
         "Cutter=3\nQtyFixed=2\n",
         2,
         {"<ESC>~A0003<ESC>Q2", "<ESC>~A0003<ESC>Q2"}},
        {"cutter -1 cuts after the last",
         "Cutter=-1\nQtyFixed=2\n",
         3,
         {"<ESC>~A0<ESC>Q2", "<ESC>~A0<ESC>Q2", "<ESC>~A0002<ESC>Q2"}},
        {"cut mode 1, every second and the last",
         "Cutter=2\nCutMode=1\n",
         5,
         {"<ESC><NUL>0000<ESC>Q1", "<ESC><NUL>0001<ESC>Q1", "<ESC><NUL>0000<ESC>Q1",
          "<ESC><NUL>0001<ESC>Q1", "<ESC><NUL>0001<ESC>Q1"}},
        {"cut mode 1, cutter -1",
         "Cutter=-1\nCutMode=1\nQtyFixed=3\n",
         2,
         {"<ESC><NUL>0<ESC>Q3", "<ESC><NUL>0003<ESC>Q1"}},
        {"cut mode 1, cutter 1",
         "Cutter=1\nCutMode=1\nQtyFixed=3\n",
         2,
         {"<ESC><NUL>0001<ESC>Q3", "<ESC><NUL>0001<ESC>Q3"}},
        {"cut mode 1, cutter 3, split does not matter",
         "Cutter=3\nCutMode=1\nJobSplit=2\n",
         4,
         {"<ESC><NUL>0000<ESC>Q1", "<ESC><NUL>0000<ESC>Q1", "<ESC><NUL>0001<ESC>Q1",
          "<ESC><NUL>0001<ESC>Q1"},
         2},
        {"cutter 12345 keeps its digits", "Cutter=12345\n", 1, {"<ESC>~A12345<ESC>Q1"}},
        {"negative cutter", "Cutter=-5\n", 1, {"<ESC>~A-0005<ESC>Q1"}},
        {"cut mode 2 is the default form", "Cutter=4\nCutMode=2\n", 1, {"<ESC>~A0004<ESC>Q1"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        std::string data;
        for (int i = 0; i < c.records; ++i)
            data += "r\r\n";
        const Job job = RunJob(c.keys, data);
        std::string labels;
        for (std::size_t i = 0; i < c.tails.size(); ++i) {
            // With JobSplit=2 and four labels the zeros come before the label at index 2. The cut
            // count runs on across that border: label 3 is still the third and is cut.
            if (c.splitGroup > 0 && i > 0 && i % c.splitGroup == 0)
                labels += kZeros;
            labels += Label(c.tails[i]);
        }
        EXPECT_BYTES(kZeros + job.header + kZeros + labels, job.Whole());
    }
}

TEST(JobRunner, JobSplitGroups) {
    const std::string label = Label("<ESC><NUL>0<ESC>Q1");
    struct Case {
        int split, records;
        std::vector<int> labelsPerWrite;
    };
    // Five records split by 2 give groups of 2, 2 and 1. An exact multiple must not leave an empty
    // group at the end, and 0 means no split.
    for (const Case& c : {Case{2, 5, {2, 2, 1}}, Case{2, 4, {2, 2}}, Case{1, 3, {1, 1, 1}},
                          Case{4, 1, {1}}, Case{0, 3, {3}}}) {
        SCOPED_TRACE("split " + std::to_string(c.split) + ", records " + std::to_string(c.records));
        std::string data;
        for (int i = 0; i < c.records; ++i)
            data += "r\n";
        const Job job = RunJob("JobSplit=" + std::to_string(c.split) + "\n", data);
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(job.writes.size(), c.labelsPerWrite.size());
        for (std::size_t w = 0; w < job.writes.size(); ++w) {
            // The header belongs to the job and not to a group, so only the first write has it;
            // the others go from their zeros straight to the labels.
            std::string want = kZeros + (w == 0 ? job.header + kZeros : "");
            for (int k = 0; k < c.labelsPerWrite[w]; ++k)
                want += label;
            EXPECT_BYTES(want, job.writes[w]);
        }
    }
}

TEST(JobRunner, ClearMemoryEndsTheJobForTheFamiliesOnly) {
    const std::string clear = std::string(100, '\0') + Bytes("<ESC>A<ESC>*<ESC>Z");
    const Job nr = RunJob("ClearMemory=1\n", "r\n");
    // The ending is a write of its own, even when the job is not split.
    ASSERT_EQ(nr.writes.size(), 2u);
    EXPECT_BYTES(clear, nr.writes[1]);
    // The NR model section keeps a ClearMemory key of its own, which ends nothing.
    EXPECT_EQ(RunJob("", "r\n", "[NR20]\nClearMemory=1\n").writes.size(), 1u);

    // Set up by hand, because RunJob always names an NR device. With Device=LP the same key must
    // add no second write, and the job must still finish.
    test::TempDir dir;
    JobRunner job(LabelEnvironment{});
    job.commands.layout.LoadFromText("[Printer]\nDevice=LP\nClearMemory=1\n");
    job.dataFileName = dir.Write("d.txt", "r\n");
    test::MemorySink sink;
    job.Run(sink);
    EXPECT_EQ(sink.writes.size(), 1u);
    EXPECT_TRUE(sink.finished);
}

TEST(JobRunner, ErrorsSayWhichRecordAndSection) {
    try {
        // F1 in I1 is valid, so the error must name I2 and not merely the first object. The index
        // is the field number less one: F0 gives -1.
        RunJob("Format=CSV\n", "1,2\r\n3,4\r\n", "[I1]\nText=F1\n[I2]\nText=F0\n");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(e.Code(), "Q107");
        EXPECT_EQ(e.Part("index"), "-1");
        EXPECT_EQ(e.Part("line"), "1");
        EXPECT_EQ(e.Part("section"), "I2");
    }
    try {
        RunJob("", std::string("ok\r\nbad\0x\r\n", 11));
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(e.Code(), "Q104") << e.what();
        EXPECT_EQ(e.Part("line"), "2");
    }
}

// What an object sends on every label is worked out once, but a position that cannot be sent
// still stops the job at its first label, naming the record and the section, and a job
// without labels still runs.
TEST(JobRunner, AnUnsendableConstantPartStopsTheFirstLabel) {
    // One row for each way a fixed part can fail: a line's position, a text's position in either
    // direction, and a barcode's height.
    const char* sections[] = {
        "[L1]\nHorizontal=1e9\nHLength=5\n",
        "[V1]\nVertical=-1e9\nText=1,2\n",
        "[B1]\nHEIGHT=1e9\nBARCODE=G\nText=1,2\n",
        // raised also when the value is blank
        "[I1]\nHorizontal=1e9\nText=1,2\n",
    };
    for (const char* section : sections) {
        SCOPED_TRACE(section);
        // R1 is a valid object placed in front, so an error that simply named the first section
        // would be noticed.
        const std::string objects = std::string("[R1]\nWidth=5\n") + section;
        const std::string name = std::string(section).substr(1, 2);
        try {
            RunJob("", "  \r\nab\r\n", objects);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Part("line"), "1") << e.what();
            EXPECT_EQ(e.Part("section"), name) << e.what();
        }
        // With no records there is no label to stop, so the same layout must run to its end.
        EXPECT_TRUE(RunJob("", "", objects).finished);
    }
}

// What the reader saw of a record decides nothing alone: a byte that Code 128 cannot carry,
// or an ESC, stops the value only when it is in the value.
TEST(JobRunner, BytesOutsideTheValueLeaveItAlone) {
    struct Case {
        const char* what;
        std::string record;
        const char* columns;
        bool printed;
    };
    const std::string pad(20, 'p');
    // Each value is five bytes long, and the 20 bytes of padding move it to byte 21. Literals are
    // broken after \xE9 and \x81 where D follows, because a hexadecimal escape would take the D
    // and E in as further digits.
    const Case cases[] = {
        {"other byte after the value", "ABCDE\xE9XYZ", "1,5", true},
        {"other byte in the value",
         "AB\xE9"
         "DE",
         "1,5", false},
        {"ESC after the value", "ABCDE\x1BQ9", "1,5", true},
        {"other byte in a later step",
         pad + "AB\x81"
               "DE",
         "21,5", false},
        {"other byte in a later step, after the value", pad + "ABCDE\x81", "21,5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string columns = c.columns;
        const Job job =
            RunJob("", c.record + "\r\n", "[B1]\nBARCODE=G\nHEIGHT=5\nTEXT=" + columns + "\n");
        // stoul stops at the comma, so "21,5" gives 21, less one for the offset from 0.
        const std::string value = c.record.substr(std::stoul(columns) - 1, 5);
        EXPECT_EQ(job.Whole().find(">H" + value) != std::string::npos, c.printed);
        // The check above would also pass for a symbol sent with a shortened or changed value.
        // This one asks that a value which cannot be printed starts no symbol at all.
        EXPECT_EQ(job.Whole().find(">H") != std::string::npos, c.printed);
    }
}

TEST(JobRunner, LongJobsAreWrittenInBlocksWithTheSameBytes) {
    std::string data;
    for (int i = 0; i < 60000; ++i)
        data += "record " + std::to_string(i) + "\n";
    const Job job = RunJob("", data, "[I1]\nText=1,20\n");
    // No JobSplit is set, so these writes come from the volume alone. Unlike split groups they
    // must add no zeros, which the comparison of the joined bytes shows.
    EXPECT_GT(job.writes.size(), 1u);
    std::string want = kZeros + job.header + kZeros;
    // The text asks for 20 bytes, but the longest record, "record 59999", has 12: a field that
    // runs past the end gives what is there, without padding.
    for (int i = 0; i < 60000; ++i) {
        want += Bytes("<ESC>A<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>Mrecord ") +
                std::to_string(i) + Bytes("<ESC><NUL>0<ESC>Q1<ESC>Z");
    }
    EXPECT_BYTES(want, job.Whole());
}

// The same job with its data arriving through a pipe, the pieces written one after another,
// so that the reader sees each piece in a read of its own.
Job RunJobFromPipe(const std::string& printerKeys, const std::vector<std::string>& pieces) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Writing needs a thread of its own, since the job reads until the end of its input while the
    // pieces are still arriving. Closing the write end is what gives the reader that end.
    std::thread writer([&] {
        for (const std::string& piece : pieces) {
            EXPECT_EQ(::write(fds[1], piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            // Gives the reader time to take this piece before the next one arrives; without the
            // pause several could be read as one.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fds[1]);
    });
    JobRunner job(LabelEnvironment{});
    job.commands.layout.LoadFromText("[Printer]\nDevice=NR-Test\n" + printerKeys);
    // The runner takes a file name, and this path opens the read end of the pipe by name.
    job.dataFileName = "/dev/fd/" + std::to_string(fds[0]);
    test::MemorySink sink;
    job.Run(sink);
    // The writer uses fds and pieces by reference, so it has to end before they go out of scope.
    writer.join();
    ::close(fds[0]);
    return {job.commands.JobHeader(), sink.writes, sink.finished};
}

// An end-of-file mark after the last record is no record: the last label keeps its cut,
// from a file and from a pipe that delivers the mark on its own.
TEST(JobRunner, EndOfFileMarkKeepsTheLastCut) {
    struct Ending {
        const char* what;
        std::vector<std::string> pieces;  // after "A\n"
        const char* same;                 // the data whose job it must equal
    };
    // The pieces put the borders of the reads at awkward places: between CR and LF, and between
    // the last break and the mark. In "B\x1A" the mark also ends the record, so B prints without
    // it.
    const Ending endings[] = {
        {"LF", {"B\n"}, "A\nB\n"},
        {"CR LF", {"B\r\n"}, "A\nB\n"},
        {"LF, mark", {"B\n", "\x1A"}, "A\nB\n"},
        {"CR LF, mark", {"B\r", "\n", "\x1A"}, "A\nB\n"},
        {"mark right after the record", {"B", "\x1A"}, "A\nB\n"},
        {"only the mark", {"\x1A"}, "A\n"},
    };
    // With Cutter=-1 or CutMode=1 the last label gets a tail of its own, so a mark taken for a
    // record would move the cut to a label that should not exist. Plain Cutter=2 gives all labels
    // one tail and would show only the extra label.
    const char* const layouts[] = {"Cutter=-1\n", "Cutter=2\n", "Cutter=-1\nCutMode=1\n",
                                   "Cutter=3\nCutMode=1\n"};
    for (const char* keys : layouts) {
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(keys) + e.what);
            std::string whole = "A\n";
            for (const std::string& piece : e.pieces)
                whole += piece;
            const std::string want = RunJob(keys, e.same).Whole();
            EXPECT_BYTES(want, RunJob(keys, whole).Whole());
            std::vector<std::string> pieces = e.pieces;
            // The first read then brings record A together with the start of what follows, so A is
            // whole before the reader can know whether it is the last.
            pieces.front() = "A\n" + pieces.front();
            EXPECT_BYTES(want, RunJobFromPipe(keys, pieces).Whole());
        }
    }
}

TEST(JobRunner, RunOnQueueFindsTheQueueAndStartsOneJob) {
    test::TempDir dir;
    test::FakePrintSystem printers;
    // The wanted queue is second in the list and differs from the key in case and length:
    // "nr-test" has to find "NR-Test Printer".
    printers.names = {"other", "NR-Test Printer"};
    LabelEnvironment env;
    env.printers = &printers;
    JobRunner job(env);
    job.commands.layout.LoadFromText("[Printer]\nDevice=nr-test\n");
    job.dataFileName = dir.Write("d.txt", "r\n");
    job.RunOnQueue(printers);
    EXPECT_EQ(printers.startedOn, "NR-Test Printer");
    EXPECT_TRUE(printers.finished);

    // A failing run cancels its job.
    JobRunner failing(env);
    failing.commands.layout.LoadFromText("[Printer]\nDevice=NR\nFormat=CSV\n[I1]\nText=F0\n");
    failing.dataFileName = job.dataFileName;
    // The field number 0 fails only once a record is printed, so the job has already been started
    // on the queue and has to be cancelled. The error must still reach the caller.
    EXPECT_THROW(failing.RunOnQueue(printers), QuernError);
    EXPECT_TRUE(printers.cancelled);

    // No [Printer] and no queues: the list-index error.
    test::FakePrintSystem none;
    LabelEnvironment noneEnv;
    noneEnv.printers = &none;
    JobRunner empty(noneEnv);
    empty.commands.layout.LoadFromText("[I1]\n");
    empty.dataFileName = job.dataFileName;
    try {
        empty.RunOnQueue(none);
        ADD_FAILURE();
    } catch (const QuernError& e) {
        // The text itself is compared, since the message is what the user sees; -1 is the index
        // when no queue was found.
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
}

}  // namespace
}  // namespace quern
