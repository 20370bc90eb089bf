/*
 * Turns data records into the bytes of a label job and hands them to a JobSink. Run opens the
 * records, picks one of two loops and then finishes the sink: RunProgram fills a block through a
 * LabelProgram, while RunLabels builds text label by label and handles job splits and pauses. Both
 * loops put the job header before the first label only and close labels with a LabelTail for the
 * record's quantity. RunOnQueue settles the queue first, then goes through Run.
 */
#include "app/job_runner.h"

#include <chrono>
#include <thread>

#include "commands/writer.h"
#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/printsystem.h"
#include "records/record_reader.h"

namespace quern {

namespace {

// Without a job split, bytes are handed on in blocks of about this size (the block and the
// reader's buffer stay in the processor's cache).
constexpr std::size_t kWriteBlock = 1 << 18;

// Blank text counts as quantity 0, while text that ParseIntText cannot read counts as 1.
std::int32_t QuantityText(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return 0;
    return ParseIntText(text).value_or(1);
}

// Where a fixed-length record holds its quantity, read once from the layout: Read gives the
// quantity of a record whose quantity columns hold up to nine plain digits (what QuantityOf
// reads then), and false for any other record.
class PlainQuantity {
  public:
    // Columns count from 1, and a start below 1 is taken as 1: qtyStart 5 gives offset 4, and both
    // 0 and 1 give offset 0.
    explicit PlainQuantity(const LabelLayout& label)
        : fixed_(label.qtyFixed),
          start_(std::max<std::int64_t>(label.qtyStart, 1) - 1),
          length_(label.qtyLength) {}

    bool Read(std::string_view record, std::int32_t& quantity) const {
        if (fixed_ > 0) {
            quantity = fixed_;
            return true;
        }
        // Nine digits reach at most 999999999, which fits in 32 bits, so the loop below needs no
        // overflow check. Other lengths and short records are left to QuantityOf.
        if (length_ < 1 || length_ > 9 ||
            start_ + length_ > static_cast<std::int64_t>(record.size()))
            return false;
        std::int32_t value = 0;
        const char* p = record.data() + start_;
        for (std::int64_t k = 0; k < length_; ++k) {
            // The unsigned cast lets one comparison reject characters on both sides of the digits:
            // a space gives 32 - 48 = -16, which becomes 240.
            const auto digit = static_cast<unsigned char>(p[k] - '0');
            if (digit > 9)
                return false;
            value = value * 10 + digit;
        }
        quantity = value;
        return true;
    }

  private:
    std::int32_t fixed_;
    std::int64_t start_;
    std::int64_t length_;
};

}  // namespace

// An empty job id selects the file wording even when the job went to a queue or printer. Only
// exactly one label takes the singular form, so 0 takes the plural.
std::string DoneText(std::int64_t labels, JobWent went, const std::string& destination,
                     const std::string& job) {
    const bool one = labels == 1;
    MessageId id = one ? MessageId("done-file-one") : MessageId("done-file");
    if (!job.empty() && went == JobWent::kQueue)
        id = one ? MessageId("done-queue-one") : MessageId("done-queue");
    else if (!job.empty() && went == JobWent::kPrinter)
        id = one ? MessageId("done-printer-one") : MessageId("done-printer");
    return Message(id, {{"labels", static_cast<long long>(labels)},
                        {"destination", destination},
                        {"job", job}})
        .Text();
}

// The sources are tried in a set order: a fixed quantity, a field by name, the columns of a
// fixed-length record, then a field by number. A fixed-length layout ignores qtyField.
std::int32_t QuantityOf(const LabelLayout& label, std::string_view record,
                        const RecordItems& items) {
    if (label.qtyFixed > 0)
        return label.qtyFixed;
    const bool fixedLength = label.IsFixedLength();
    if (!label.qtyField.empty() && !fixedLength) {
        // By name: a JSON object's value (none: empty), or the header line's field.
        if (items.named != nullptr)
            return QuantityText(items.named->Find(label.qtyField).value_or(std::string_view()));
        const std::optional<std::size_t> index =
            items.header != nullptr ? items.header->Find(label.qtyField) : std::nullopt;
        // A name the header lacks, or no header at all, raises; a record too short to reach the
        // field merely has quantity 0.
        if (!index) {
            throw QuernError("Q121", {{"item", "[Printer] QtyField=" + label.qtyField}});
        }
        const std::vector<std::string> fields =
            SplitDelimitedRecord(record, label.delimiter, label.Code(), label.strictDelimiter);
        return *index < fields.size() ? QuantityText(fields[*index]) : 0;
    }
    if (fixedLength) {
        const std::int64_t start = std::max<std::int64_t>(label.qtyStart, 1) - 1;
        // A start past the end would make substr raise, and a negative length would become a huge
        // unsigned one. A length running past the end is simply cut: start 4 and length 4 in a
        // 6-byte record read 2 bytes.
        if (start >= static_cast<std::int64_t>(record.size()) || label.qtyLength < 0)
            return 0;
        return QuantityText(record.substr(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(label.qtyLength)));
    }
    // Delimited records carry the quantity in field number QtyStart.
    if (label.qtyStart < 1) {
        throw QuernError("Q105", {{"value", label.qtyStart}});
    }
    // JSON Lines: the object's member of that number.
    if (items.named != nullptr)
        return QuantityText(items.named->Numbered(label.qtyStart).value_or(std::string_view()));
    const std::vector<std::string> fields =
        SplitDelimitedRecord(record, label.delimiter, label.Code(), label.strictDelimiter);
    if (static_cast<std::size_t>(label.qtyStart) > fields.size())
        return 0;
    return QuantityText(fields[static_cast<std::size_t>(label.qtyStart) - 1]);
}

// The time is settled at the first call and kept, so records opened later see the same moment. A
// time given in recordOptions.now wins over the clock.
const std::tm& JobRunner::StartTime() {
    if (!startTime_) {
        if (recordOptions.now) {
            startTime_ = recordOptions.now;
        } else {
            const std::time_t now = std::time(nullptr);
            startTime_.emplace();
            ::localtime_r(&now, &*startTime_);
        }
    }
    return *startTime_;
}

RecordSource JobRunner::OpenRecords(std::int64_t copies) {
    RecordOptions options = recordOptions;
    options.copies = copies;
    return RecordSource(dataFileName, dataSpool, commands.layout, options, StartTime());
}

void JobRunner::Run(JobSink& sink) {
    const LabelLayout& label = commands.layout;
    RecordSource records = OpenRecords(recordOptions.copies);
    const RecordItemsInUse items(commands, records);
    // Without job splits or a pause after each label, a label body made into a program is
    // written straight into one block.
    const LabelProgram* program =
        labelPrograms && label.jobSplit <= 0 && label.delayMs <= 0 ? commands.Program() : nullptr;
    const std::int64_t labels =
        program != nullptr ? RunProgram(sink, records, *program) : RunLabels(sink, records);
    if (progress_ != nullptr)
        progress_(progressContext_, labels, records.BytesTaken(), true);

    if (label.clearMemory == 1 && label.traits.clearsMemory) {
        std::string clear;
        AppendClearMemory(clear);
        sink.Write(clear);
    }
    // Reached only when the loop ended without an exception: after an error the sink is not
    // finished here and labelsRun keeps its earlier value.
    sink.Finish();
    labelsRun = labels;
    queueJobId = sink.JobId();
}

std::int64_t JobRunner::RunLabels(JobSink& sink, RecordSource& records) {
    const LabelLayout& label = commands.layout;
    std::string out;
    // Room for a block and the label that fills it, made once.
    out.reserve(2 * kWriteBlock);
    AppendJobGap(out);
    LabelTail tail({label.cutter, label.cutMode});
    // Labels of the job so far, and of the current job-split group: a job may run past 2^31
    // records.
    std::int64_t j = 0;
    std::int64_t i = 0;
    RecordErrorContext context;
    std::int64_t nextProgress = 1;
    while (records.Next()) {
        const std::string_view record = records.Record();
        context.Run(records.LineNumber(), [&] {
            if (i == 0) {
                out += commands.JobHeader();
                AppendJobGap(out);
            }
            const std::int32_t quantity = QuantityOf(label, record, records.Items());
            commands.AppendLabelBody(record, out, &context);
            const bool last = !records.HasMore();
            tail.Append(out, i, last, quantity);

            if (label.jobSplit <= 0) {
                if (out.size() >= kWriteBlock) {
                    sink.Write(out);
                    out.clear();
                }
                if (label.delayMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(label.delayMs));
                }
            } else if (j == label.jobSplit - 1) {
                // The group is full: with jobSplit 3, j runs 0, 1, 2 and the third label sends all
                // three in one Write. After the last label no gap is added, so no extra group
                // follows.
                j = 0;
                sink.Write(out);
                out.clear();
                if (!last)
                    AppendJobGap(out);
            } else {
                ++j;
            }
        });
        ++i;
        // The callback returns the label count at which it is next called; starting from 1, the
        // first call comes after the first label.
        if (i >= nextProgress && progress_ != nullptr)
            nextProgress = progress_(progressContext_, i, records.BytesTaken(), false);
    }
    // Sends the last partial block, or a job-split group the records did not fill. With no records
    // this is just the opening gap.
    if (!out.empty())
        sink.Write(out);
    return i;
}

std::int64_t JobRunner::RunProgram(JobSink& sink, RecordSource& records,
                                   const LabelProgram& program) {
    const LabelLayout& label = commands.layout;
    OutputBlock out;
    out.Room(2 * kWriteBlock);
    std::string text;  // what is built the general way, before it goes into the block
    AppendJobGap(text);
    out.Append(text);
    LabelTail tail({label.cutter, label.cutMode});
    std::int64_t i = 0;
    const PlainQuantity plainQuantity(label);
    RecordErrorContext context;
    std::int64_t nextProgress = 1;
    while (records.Next()) {
        const std::string_view record = records.Record();
        context.Run(records.LineNumber(), [&] {
            std::int32_t quantity = 0;
            if (!plainQuantity.Read(record, quantity))
                quantity = QuantityOf(label, record, records.Items());
            const std::string* kept = tail.Kept(quantity);
            // The order of the tests matters: Append writes into the block, so it is tried only
            // after the header is out and when a kept tail exists. If it returns false the whole
            // label is built again below, so it must leave no partial label behind.
            if (i == 0 || kept == nullptr || !program.Append(record, records.Items().scan, out))
                [[unlikely]] {
                text.clear();
                if (i == 0) {
                    text += commands.JobHeader();
                    AppendJobGap(text);
                }
                commands.AppendLabelBody(record, text, &context);
                tail.Append(text, i, !records.HasMore(), quantity);
                out.Append(text);
            } else {
                // The kept tail is the same whether or not the label is the last.
                out.Append(*kept);
                (void)records.HasMore();
            }
            if (out.Size() >= kWriteBlock) {
                sink.Write(out.View());
                out.Clear();
            }
        });
        ++i;
        if (i >= nextProgress && progress_ != nullptr)
            nextProgress = progress_(progressContext_, i, records.BytesTaken(), false);
    }
    if (!out.Empty())
        sink.Write(out.View());
    return i;
}

void JobRunner::RunOnQueue(PrintSystem& printers) {
    queueRun = QueueOf(printers);
    std::unique_ptr<JobSink> sink = printers.StartJob(queueRun, title);
    Run(*sink);
}

// A queue name in the layout wins; otherwise the layout's printer index picks from the system's
// list, counted from 0, and an index outside the list goes to ThrowListIndex.
std::string JobRunner::QueueOf(PrintSystem& printers) const {
    const LabelLayout& label = commands.layout;
    if (!label.queueName.empty())
        return label.queueName;
    const std::vector<std::string> list = printers.PrinterNames();
    const std::int32_t index = label.FindPrinter(label.printerName);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        ThrowListIndex(index);
    return list[static_cast<std::size_t>(index)];
}

}  // namespace quern
