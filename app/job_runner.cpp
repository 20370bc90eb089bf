#include "app/job_runner.h"

#include <chrono>
#include <thread>

#include "app/records.h"
#include "commands/writer.h"
#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// Without a job split, bytes are handed on in blocks of about this size.
constexpr std::size_t kWriteBlock = 1 << 20;

std::int32_t QuantityText(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return 0;
    return ParseIntText(text).value_or(1);
}

std::int32_t QuantityOf(const LabelLayout& label, std::string_view record) {
    if (label.qtyFixed > 0)
        return label.qtyFixed;
    if (label.IsFixedLength()) {
        const std::int64_t start = std::max<std::int64_t>(label.qtyStart, 1) - 1;
        if (start >= static_cast<std::int64_t>(record.size()) || label.qtyLength < 0)
            return 0;
        return QuantityText(record.substr(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(label.qtyLength)));
    }
    // Delimited records carry the quantity in field number QtyStart.
    if (label.qtyStart < 1) {
        throw QuernError("Q105", {{"value", label.qtyStart}});
    }
    const std::vector<std::string> fields =
        SplitDelimitedRecord(record, label.delimiter, label.Code(), label.strictDelimiter);
    if (static_cast<std::size_t>(label.qtyStart) > fields.size())
        return 0;
    return QuantityText(fields[static_cast<std::size_t>(label.qtyStart) - 1]);
}

}  // namespace

void JobRunner::Run(JobSink& sink) {
    const LabelLayout& label = commands.layout;
    RecordReader records(dataFileName, dataSpool);
    std::string out;
    AppendJobGap(out);
    // Labels of the job so far, and of the current job-split group: a job may run past 2^31
    // records.
    std::int64_t j = 0;
    std::int64_t i = 0;
    std::string_view record;
    RecordErrorContext context;
    std::int64_t nextProgress = 1;
    while (records.Next(record)) {
        context.Run(records.LineNumber(), [&] {
            if (i == 0) {
                out += commands.JobHeader();
                AppendJobGap(out);
            }
            const std::int32_t quantity = QuantityOf(label, record);
            commands.AppendLabelBody(record, out, &context);
            const bool last = !records.HasMore();
            AppendLabelTail(out, {label.cutter, label.cutMode}, i, last, quantity);

            if (label.jobSplit <= 0) {
                if (out.size() >= kWriteBlock) {
                    sink.Write(out);
                    out.clear();
                }
                if (label.delayMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(label.delayMs));
                }
            } else if (j == label.jobSplit - 1) {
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
        if (i >= nextProgress && progress_ != nullptr)
            nextProgress = progress_(progressContext_, i, records.BytesTaken(), false);
    }
    if (progress_ != nullptr)
        progress_(progressContext_, i, records.BytesTaken(), true);
    if (!out.empty())
        sink.Write(out);

    if (label.clearMemory == 1 && label.traits.clearsMemory) {
        std::string clear;
        AppendClearMemory(clear);
        sink.Write(clear);
    }
    sink.Finish();
    labelsRun = i;
    queueJobId = sink.JobId();
}

void JobRunner::RunOnQueue(PrintSystem& printers) {
    const LabelLayout& label = commands.layout;
    if (!label.queueName.empty()) {
        std::unique_ptr<JobSink> sink = printers.StartJob(label.queueName, title);
        queueRun = label.queueName;
        Run(*sink);
        return;
    }
    const std::vector<std::string> list = printers.PrinterNames();
    const std::int32_t index = label.FindPrinter(label.printerName);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        ThrowListIndex(index);
    queueRun = list[static_cast<std::size_t>(index)];
    std::unique_ptr<JobSink> sink = printers.StartJob(queueRun, title);
    Run(*sink);
}

}  // namespace quern
