// The job run: the records of the data file become labels, in order, framed by the job's
// leading zero bytes, the job header, each label's tail, the job split and the job end.
#include <chrono>
#include <thread>

#include "app/records.h"
#include "fields/numtext.h"
#include "layout/kirolabel.h"
#include "platform/error.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// Built with a count because a literal of NUL bytes would end at the first one. The run puts it
// before the first job header, after that header and at the start of each later split.
const std::string kTenZeros(10, '\0');
// Without a job split, bytes are handed on in blocks of about this size.
constexpr std::size_t kWriteBlock = 1 << 20;

// Blank text counts as 0 copies, while text that ParseIntText rejects counts as 1.
std::int32_t QuantityText(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return 0;
    return ParseIntText(text).value_or(1);
}

// A QtyFixed above 0 wins. Otherwise the record is asked, by column or by field number, and one
// too short to reach the quantity gives 0.
std::int32_t QuantityOf(const TKiroLabel& label, std::string_view record) {
    if (label.QtyFixed > 0)
        return label.QtyFixed;
    if (label.IsFixedLength()) {
        const std::int64_t start = std::max<std::int64_t>(label.QtyStart, 1) - 1;
        // QtyStart counts from 1, so 5 means offset 4. An offset past the end would make substr
        // throw, and a negative length would turn into a huge one, so both end here.
        if (start >= static_cast<std::int64_t>(record.size()) || label.QtyLength < 0)
            return 0;
        return QuantityText(record.substr(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(label.QtyLength)));
    }
    // Delimited records carry the quantity in field number QtyStart.
    if (label.QtyStart < 1) {
        throw QuernError("[Printer] QtyStart=" + IntText(label.QtyStart) +
                         ": 分隔格式資料的數量欄位編號須為 1 以上");
    }
    const TArrStr fields = SplitDelimitedRecord(record, label.DelimitedChar, label.Code());
    if (static_cast<std::size_t>(label.QtyStart) > fields.size())
        return 0;
    return QuantityText(fields[static_cast<std::size_t>(label.QtyStart) - 1]);
}

}  // namespace

void TKiroGIN::Run(JobSink& sink) {
    RecordReader records(DataFileName);
    std::string out = kTenZeros;
    std::int32_t j = 0;
    std::int32_t i = 0;
    std::string_view record;
    const TKiroObject* current = nullptr;
    while (records.Next(record)) {
        try {
            if (i == 0) {
                out += JobHeader();
                out += kTenZeros;
            }
            const std::int32_t quantity = QuantityOf(Label, record);
            AppendLabelBody(record, out, &current);
            // Asked before the tail is built, since the tail and the zeros of the next split
            // depend on it. For three records CutTail gets (0, 2), (1, 3) and (2, 3).
            const bool last = !records.HasMore();
            if (Label.Cutter == 0) {
                out += {ESC, '\0', '0', ESC, 'Q'};
                out += IntText(quantity);
            } else {
                // The number of records only matters for telling the last one.
                out += CutTail(i, last ? i + 1 : i + 2, quantity);
            }
            out += {ESC, 'Z'};

            if (Label.JobSplit <= 0) {
                if (out.size() >= kWriteBlock) {
                    sink.Write(out);
                    out.clear();
                }
                if (Label.DelayMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(Label.DelayMs));
                }
            } else if (j == Label.JobSplit - 1) {
                // With JobSplit 2 and five records, records 1-2 and 3-4 are written here and
                // record 5 after the loop.
                j = 0;
                sink.Write(out);
                out.clear();
                if (!last)
                    out = kTenZeros;
            } else {
                ++j;
            }
        } catch (const QuernError& e) {
            throw QuernError(e.what() + RecordContext(records.LineNumber(),
                                                      current != nullptr ? current->Name : ""));
        }
        ++i;
        if (progress_ != nullptr)
            progress_(progressContext_, i);
    }
    // Empty when the last record has just filled a split.
    if (!out.empty())
        sink.Write(out);

    if (Label.ClearMemory == 1 && (Label.NRFamily || Label.NUFamily)) {
        std::string clear(100, '\0');
        clear += {ESC, 'A', ESC, '*', ESC, 'Z'};
        sink.Write(clear);
    }
    // An exception above skips this call, so the sink is told of the end only after a full run.
    sink.Finish();
}

void TKiroGIN::RunOnQueue(PrintSystem& printers) {
    const std::vector<std::string> list = printers.PrinterNames();
    const std::int32_t index = Label.FindPrinter(Label.PrinterName);
    // The index comes from the layout's list but is used on the print system's, so both must hold
    // the queues in the same order.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        ThrowListIndex(index);
    std::unique_ptr<JobSink> sink = printers.StartJob(list[static_cast<std::size_t>(index)]);
    Run(*sink);
}

}  // namespace quern
