#include "app/check_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <unordered_map>

#include "app/job_runner.h"
#include "app/records.h"
#include "commands/codes.h"
#include "commands/writer.h"
#include "fields/numtext.h"
#include "layout/label_commands.h"
#include "layout/object_kinds.h"
#include "platform/error.h"
#include "platform/printsystem.h"
#include "preview/interpreter.h"
#include "preview/label_check.h"
#include "preview/parameters.h"

namespace quern {

namespace {

// Labels built ahead and checked together, spread over the workers.
constexpr std::size_t kBatch = 256;
// Labels remembered for their checks, so that a repeated label is not drawn again.
constexpr std::size_t kRemembered = 1 << 14;
// Report lines are handed to the file in blocks of about this size.
constexpr std::size_t kReportBlock = 1 << 16;

// What a user calls the object, in English.
std::string_view DescriptionOf(const LabelObject& object) {
    const ObjectKind* kind = KindOfSection(object.name);
    return kind != nullptr ? kind->description : "object";
}

bool PrintsValue(const LabelObject& object) {
    const ObjectKind* kind = KindOfSection(object.name);
    return kind != nullptr && kind->printsValue;
}

}  // namespace

ObjectByObjectBody BuildObjectByObject(LabelCommandBuilder& commands, std::string_view record,
                                       const LabelObject** current) {
    ObjectByObjectBody body;
    const JobContext job = commands.Context();
    RenderCache& cache = job.Cache();
    cache.KeepDrawingNotes(true);
    AppendCommand(body.bytes, code::kLabelStart);
    std::size_t index = 0;
    try {
        for (const auto& object : commands.layout.objects) {
            if (current != nullptr)
                *current = object.get();
            ObjectSpan span;
            span.object = index++;
            span.begin = body.bytes.size();
            cache.TakeDrawingNote();
            object->AppendCommands(job, record, body.bytes);
            span.end = body.bytes.size();
            span.drawing = cache.TakeDrawingNote();
            body.spans.push_back(std::move(span));
        }
    } catch (...) {
        cache.KeepDrawingNotes(false);
        throw;
    }
    cache.KeepDrawingNotes(false);
    if (current != nullptr)
        *current = nullptr;
    return body;
}

namespace {

struct LabelKey {
    std::uint64_t a = 0, b = 0;
    bool operator==(const LabelKey&) const = default;
};
struct LabelKeyHash {
    std::size_t operator()(const LabelKey& k) const { return k.a ^ (k.b << 1); }
};

struct Finding {
    std::string code;
    std::size_t object = 0;
    std::string kind;
    std::string message;
    DotRect box;
};

struct BuiltLabel {
    std::int64_t record = 0;  // 1-based
    std::int64_t line = 0;
    std::string bytes;  // ESC "A" to ESC "Z"
    std::vector<ObjectSpan> spans;
    std::vector<Finding> findings;
    // Where its checks come from: itself, or an earlier label with the same bytes.
    std::shared_ptr<const LabelCheck> check;
    std::size_t sameAs = SIZE_MAX;  // index in the batch
};

const ObjectSpan* SpanAt(const std::vector<ObjectSpan>& spans, std::uint64_t offset) {
    for (const ObjectSpan& s : spans) {
        if (offset >= s.begin && offset < s.end)
            return &s;
    }
    return nullptr;
}

// Draws labels with its own interpreter and checks them.
class CheckWorker final : public PreviewLabelSink {
  public:
    CheckWorker(const PreviewGeometry& geometry, int printWidth, const CodePage& codePage,
                const std::string& header)
        : preview_(geometry, codePage, *this), printWidth_(printWidth) {
        preview_.KeepDrawnObjects();
        Feed(header);
    }

    void Check(BuiltLabel& label) {
        label_ = &label;
        labelStart_ = fed_;
        Feed(label.bytes);
        // The label ends where the next command begins.
        Feed(std::string(1, '\x1B'));
        if (label_ != nullptr)
            throw QuernError("the label of line " + IntText(label.line) + " did not end");
    }

    void Label(const PreviewLabel& drawn) override {
        if (label_ == nullptr)
            return;
        BuiltLabel& label = *label_;
        std::vector<DrawnObject> objects = drawn.objects;
        for (DrawnObject& o : objects) {
            o.offset -= labelStart_;
            const ObjectSpan* span = SpanAt(label.spans, o.offset);
            if (span != nullptr && !span->drawing.symbolData.empty() &&
                o.drawnClass == DrawnClass::kGraphic) {
                o.drawnClass = DrawnClass::kSymbol;
                o.kind = "EAN-13";
                o.symbology = Symbology::kEan13;
                o.data = o.encoded = span->drawing.symbolData;
                o.moduleDots = std::max(span->drawing.moduleDots, 1);
                o.quietBefore = 0;  // the drawing holds the first digit in the left quiet zone
                o.quietAfter = 7;
            }
        }
        label.check = std::make_shared<LabelCheck>(
            CheckLabel(*drawn.canvas, drawn.labelLeft, objects, printWidth_));
        label_ = nullptr;
    }
    void Finish(const std::vector<std::string>&) override {}

  private:
    void Feed(const std::string& bytes) {
        preview_.Feed(bytes);
        fed_ += bytes.size();
    }

    PreviewInterpreter preview_;
    int printWidth_;
    std::uint64_t fed_ = 0;
    std::uint64_t labelStart_ = 0;
    BuiltLabel* label_ = nullptr;
};

class JobChecker {
  public:
    JobChecker(JobRunner& job, const CheckOptions& options, std::ostream& out)
        : job_(job), commands_(job.commands), out_(out) {
        for (const auto& object : commands_.layout.objects)
            objects_.push_back(object.get());
        // Written beside itself and put in place when the check is done, as a job's output
        // file is: a check that stops leaves an earlier report as it was.
        if (!options.reportPath.empty())
            report_ = OpenOutputSink(options.reportPath);
        const LabelLayout& label = commands_.layout;
        PreviewGeometry geometry;
        geometry.labelLeft = std::max(label.horizontalOffsetDots, 0);
        geometry.width = label.widthDots;
        geometry.height = label.heightDots;
        geometry.dotsPerMm = label.dotsPerMm;
        unsigned workers = options.workers;
        if (workers == 0)
            workers = std::max(1u, std::thread::hardware_concurrency());
        const std::string header = commands_.JobHeader();
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(
                std::make_unique<CheckWorker>(geometry, label.maxPrintWidthDots, label.Code(), header));
    }

    CheckTotals Run() {
        RecordReader records(job_.dataFileName, job_.dataSpool);
        std::vector<BuiltLabel> batch;
        std::string_view record;
        while (records.Next(record)) {
            batch.push_back(Build(record, ++totals_.labels, records.LineNumber()));
            if (batch.size() == kBatch) {
                CheckBatch(batch);
                batch.clear();
            }
        }
        CheckBatch(batch);
        Summary();
        return totals_;
    }

  private:
    BuiltLabel Build(std::string_view record, std::int64_t index, std::int64_t line) {
        BuiltLabel label;
        label.record = index;
        label.line = line;
        ObjectByObjectBody body;
        const LabelObject* current = nullptr;
        try {
            body = BuildObjectByObject(commands_, record, &current);
        } catch (const QuernError& e) {
            throw QuernError(e.what() + RecordContext(line, current != nullptr ? current->name : ""));
        }
        label.bytes = std::move(body.bytes);
        for (ObjectSpan& span : body.spans) {
            const LabelObject& o = *objects_[span.object];
            if (span.end == span.begin) {
                if (PrintsValue(o)) {
                    label.findings.push_back({finding::kEmpty, span.object,
                                              std::string(DescriptionOf(o)),
                                              "the value is empty for this record (nothing prints)",
                                              {}});
                }
                continue;
            }
            if (span.drawing.overflow) {
                label.findings.push_back({finding::kOverflow, span.object,
                                          std::string(DescriptionOf(o)),
                                          "the text does not fit its box (prints cut off)", {}});
            }
            label.spans.push_back(std::move(span));
        }
        // The tail ends the label for the drawing; one copy is enough to check it.
        AppendLabelTail(label.bytes, CutSettings{}, 0, false, 1);
        return label;
    }

    // A repeated label has the same bytes and the same objects in them. Two independent
    // hashes of both stand for the label, so that its bytes need not be kept.
    static LabelKey KeyOf(const BuiltLabel& label) {
        std::string text = label.bytes;
        for (const ObjectSpan& s : label.spans) {
            text += '\0';
            text += IntText(static_cast<std::int64_t>(s.object)) + ":" +
                    IntText(static_cast<std::int64_t>(s.end));
        }
        std::uint64_t fnv = 14695981039346656037ull;
        for (const char c : text) {
            fnv ^= static_cast<unsigned char>(c);
            fnv *= 1099511628211ull;
        }
        return {std::hash<std::string>{}(text), fnv};
    }

    void CheckBatch(std::vector<BuiltLabel>& batch) {
        std::vector<BuiltLabel*> toDraw;
        std::unordered_map<LabelKey, std::size_t, LabelKeyHash> inBatch;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const LabelKey key = KeyOf(batch[i]);
            if (const auto seen = remembered_.find(key); seen != remembered_.end()) {
                batch[i].check = seen->second;
            } else if (const auto first = inBatch.find(key); first != inBatch.end()) {
                batch[i].sameAs = first->second;
            } else {
                inBatch.emplace(key, i);
                toDraw.push_back(&batch[i]);
            }
        }
        DrawAll(toDraw);
        if (remembered_.size() + inBatch.size() > kRemembered)
            remembered_.clear();
        for (auto& [key, i] : inBatch)
            remembered_.emplace(key, batch[i].check);
        for (BuiltLabel& label : batch) {
            if (label.sameAs != SIZE_MAX)
                label.check = batch[label.sameAs].check;
            Report(label);
        }
    }

    // Each worker takes every n-th label; the labels' results stay in their places.
    void DrawAll(const std::vector<BuiltLabel*>& labels) {
        const std::size_t n = workers_.size();
        std::vector<std::exception_ptr> errors(n);
        auto work = [&](std::size_t w) {
            try {
                for (std::size_t i = w; i < labels.size(); i += n)
                    workers_[w]->Check(*labels[i]);
            } catch (...) {
                errors[w] = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t w = 1; w < n && w < labels.size(); ++w)
            threads.emplace_back(work, w);
        work(0);
        for (auto& t : threads)
            t.join();
        for (const auto& e : errors) {
            if (e)
                std::rethrow_exception(e);
        }
    }

    void Report(BuiltLabel& label) {
        std::vector<Finding> findings = std::move(label.findings);
        if (label.check) {
            totals_.symbolsDecoded += label.check->symbolsDecoded;
            totals_.symbolsNotChecked += label.check->symbolsNotChecked;
            for (const LabelFinding& f : label.check->findings) {
                const ObjectSpan* span = SpanAt(label.spans, f.offset);
                const std::size_t object = span != nullptr ? span->object : SIZE_MAX;
                std::string kind = f.kind;
                if (span != nullptr && f.kind == "graphic") {
                    kind = DescriptionOf(*objects_[object]);
                }
                findings.push_back({f.code, object, kind, f.message, f.box});
            }
        }
        if (findings.empty())
            return;
        std::stable_sort(findings.begin(), findings.end(),
                         [](const Finding& a, const Finding& b) { return a.object < b.object; });
        ++totals_.labelsWithFindings;
        for (const Finding& f : findings) {
            ++totals_.findings[f.code];
            const std::string section = SectionOf(f.object);
            out_ << "line " << label.line << " [" << section << "] " << f.kind << ": " << f.message
                 << " (" << f.code << ")\n";
            if (report_) {
                nlohmann::json j = {
                    {"code", f.code},     {"line", label.line}, {"record", label.record},
                    {"section", section}, {"kind", f.kind},     {"message", f.message},
                };
                if (!f.box.Empty()) {
                    j["box"] = {{"x", f.box.x0},
                                {"y", f.box.y0},
                                {"width", f.box.x1 - f.box.x0},
                                {"height", f.box.y1 - f.box.y0}};
                }
                WriteReportLine(j);
            }
        }
    }

    // The section's name as UTF-8.
    std::string SectionOf(std::size_t object) const {
        if (object >= objects_.size())
            return "?";
        return Utf8FromUnicode(commands_.layout.Code().ToUnicode(objects_[object]->name));
    }

    void WriteReportLine(const nlohmann::json& j) {
        reportLines_ += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        reportLines_ += '\n';
        if (reportLines_.size() >= kReportBlock) {
            report_->Write(reportLines_);
            reportLines_.clear();
        }
    }

    void Summary() {
        const CheckTotals& t = totals_;
        out_ << "checked " << t.labels << (t.labels == 1 ? " label" : " labels") << ": "
             << t.labelsWithFindings << " with findings";
        if (!t.findings.empty()) {
            out_ << " (";
            bool first = true;
            for (const auto& [code, n] : t.findings) {
                out_ << (first ? "" : ", ") << code << " " << n;
                first = false;
            }
            out_ << ")";
        }
        out_ << "\nsymbols: " << t.symbolsDecoded << " decoded, " << t.symbolsNotChecked
             << " not checked (a type the decoder cannot read)\n";
        out_.flush();
        if (report_) {
            nlohmann::json findings = nlohmann::json::object();
            for (const auto& [code, n] : t.findings)
                findings[code] = n;
            WriteReportLine({{"summary",
                              {{"labels", t.labels},
                               {"labels_with_findings", t.labelsWithFindings},
                               {"findings", findings},
                               {"symbols_decoded", t.symbolsDecoded},
                               {"symbols_not_checked", t.symbolsNotChecked}}}});
            report_->Write(reportLines_);
            reportLines_.clear();
            report_->Finish();
        }
    }

    JobRunner& job_;
    LabelCommandBuilder& commands_;
    std::ostream& out_;
    std::unique_ptr<JobSink> report_;  // none without a report
    std::string reportLines_;          // written in blocks
    std::vector<const LabelObject*> objects_;
    std::vector<std::unique_ptr<CheckWorker>> workers_;
    std::unordered_map<LabelKey, std::shared_ptr<const LabelCheck>, LabelKeyHash> remembered_;
    CheckTotals totals_;
};

}  // namespace

std::int64_t CheckTotals::FindingCount() const {
    std::int64_t n = 0;
    for (const auto& [code, count] : findings)
        n += count;
    return n;
}

CheckTotals CheckJob(JobRunner& job, const CheckOptions& options, std::ostream& out) {
    return JobChecker(job, options, out).Run();
}

}  // namespace quern
