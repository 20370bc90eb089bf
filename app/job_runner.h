// The job run: the records of the data file become labels, in order, framed by the job's
// leading zero bytes, the job header, each label's tail, the job split and the job end, and
// go to a sink or to the layout's print queue.
#pragma once

#include <cstdint>
#include <string>

#include "layout/label_commands.h"
#include "platform/error.h"
#include "records/record_reader.h"
#include "records/record_source.h"

namespace quern {

class JobSink;
class PrintSystem;

// Follows the label body of a record as it is built, so that an error raised while the
// record is worked on says where the job was: its data file line and the section being built.
class RecordErrorContext final : public LabelBodyObserver {
  public:
    // Runs WORK for the record of data file line LINE; a QuernError from it is raised again
    // with RecordContext (line, section) added to its message.
    template <typename Work>
    void Run(std::int64_t line, Work&& work) {
        section_ = nullptr;
        try {
            work();
        } catch (const QuernError& e) {
            Message message = e.message();
            message.SetContext(RecordContext(line, section_ != nullptr ? *section_ : ""));
            throw QuernError(std::move(message));
        }
    }

    void ObjectBegins(std::size_t, const LabelObject& object, std::size_t) override {
        section_ = &object.name;
    }
    void ObjectEnds(std::size_t, std::size_t) override { section_ = nullptr; }

  private:
    const std::string* section_ = nullptr;  // of the object being built
};

// Has the builder read the items of a record source's records while it is in scope.
class RecordItemsInUse {
  public:
    RecordItemsInUse(LabelCommandBuilder& commands, const RecordSource& records)
        : commands_(commands) {
        commands.UseRecordItems(&records.Items());
    }
    ~RecordItemsInUse() { commands_.UseRecordItems(nullptr); }
    RecordItemsInUse(const RecordItemsInUse&) = delete;
    RecordItemsInUse& operator=(const RecordItemsInUse&) = delete;

  private:
    LabelCommandBuilder& commands_;
};

// Where a job went, for the line said on success.
enum class JobWent {
    kFile,     // a file, a device, standard output or a preview's folder
    kQueue,    // a print queue; JOB is the print server's number of the job
    kPrinter,  // a printer reached directly; JOB is the printer's own id, where it gives one
};

// The line said on success, without "quern: ": LABELS labels -> DESTINATION, and the job's
// id there when there is one.
std::string DoneText(std::int64_t labels, JobWent went, const std::string& destination,
                     const std::string& job = {});

// The number of copies the record's label prints, as the layout's quantity keys say (by name
// through the record's items).
std::int32_t QuantityOf(const LabelLayout& label, std::string_view record,
                        const RecordItems& items);

class JobRunner {
  public:
    explicit JobRunner(LabelEnvironment env) : commands(std::move(env)) {}

    LabelCommandBuilder commands;
    std::string dataFileName;
    // When not -1, the records are read from this spool (a DataSpool's file) instead, from
    // its start; dataFileName still names them.
    int dataSpool = -1;
    // The job's name in the queue; empty: the queue's name.
    std::string title;
    // How the records are read and which make labels.
    RecordOptions recordOptions;
    // Whether the label bodies may be made into a program (LabelCommandBuilder::Program);
    // false builds every label the general way, the same bytes.
    bool labelPrograms = true;

    // The run's clock: recordOptions.now, else the time of the first call, the same for
    // every pass over the records (a check, then the job).
    const std::tm& StartTime();
    // The records of the job, as recordOptions says, with COPIES in place of its copies.
    RecordSource OpenRecords(std::int64_t copies);

    // What the last run did: its labels (one a record), and for a queue its name and the print
    // server's number of the job.
    std::int64_t labelsRun = 0;
    std::string queueRun;
    int queueJobId = 0;

    // Runs the job over dataFileName into the sink, and finishes it.
    void Run(JobSink& sink);
    // Looks the layout's printer up among the queues, starts a raw job there and runs it.
    void RunOnQueue(PrintSystem& printers);
    // The queue RunOnQueue sends the job to.
    std::string QueueOf(PrintSystem& printers) const;

    // Reports the labels done and the bytes of the data file taken while the job runs, once
    // more when it has run (finished), and returns the label count to report at next.
    using ProgressFn = std::int64_t (*)(void* context, std::int64_t done, std::uint64_t bytesTaken,
                                        bool finished);
    void SetProgress(ProgressFn fn, void* context) {
        progress_ = fn;
        progressContext_ = context;
    }

  private:
    // The labels of the job's records into the sink, the last block included; returns the
    // number of labels. RunProgram: the label bodies the program does not refuse are its own.
    std::int64_t RunLabels(JobSink& sink, RecordSource& records);
    std::int64_t RunProgram(JobSink& sink, RecordSource& records, const LabelProgram& program);

    std::optional<std::tm> startTime_;
    ProgressFn progress_ = nullptr;
    void* progressContext_ = nullptr;
};

}  // namespace quern
