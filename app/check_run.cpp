#include "app/check_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "app/check_build.h"
#include "app/job_runner.h"
#include "app/preview_run.h"
#include "app/verification_report.h"
#include "check/label_check.h"
#include "check/symbol_reading.h"
#include "check/verified_label.h"
#include "commands/codes.h"
#include "commands/writer.h"
#include "fields/numtext.h"
#include "interpreter/interpreter.h"
#include "interpreter/parameters.h"
#include "layout/label_commands.h"
#include "objects/job_context.h"
#include "objects/object_kinds.h"
#include "pictures/contact_sheet.h"
#include "platform/content_hash.h"
#include "platform/cores.h"
#include "platform/error.h"
#include "platform/printsystem.h"
#include "records/record_reader.h"

namespace quern {

namespace {

// Labels built ahead and checked together, spread over the workers.
constexpr std::size_t kBatch = 256;
// Labels remembered for their checks, so that a repeated label is not drawn again.
constexpr std::size_t kRemembered = 1 << 14;
// Fewer when their symbols are verified: each such check takes some kilobytes.
constexpr std::size_t kRememberedVerified = 1 << 11;
// Report lines are handed to the file in blocks of about this size.
constexpr std::size_t kReportBlock = 1 << 16;

using Finding = CheckFinding;

}  // namespace

namespace {

// Notes, as the body is built, where each object's commands are and what the host drew for it.
class SpanRecorder final : public LabelBodyObserver {
  public:
    SpanRecorder(RenderCache& cache, std::vector<ObjectSpan>& spans, LabelBodyObserver* also)
        : cache_(cache), spans_(spans), also_(also) {}

    void ObjectBegins(std::size_t index, const LabelObject& object, std::size_t offset) override {
        if (also_ != nullptr)
            also_->ObjectBegins(index, object, offset);
        cache_.TakeDrawingNote();
        ObjectSpan& span = spans_.emplace_back();
        span.object = index;
        span.begin = offset;
    }
    void ObjectEnds(std::size_t index, std::size_t offset) override {
        ObjectSpan& span = spans_.back();
        span.end = offset;
        span.drawing = cache_.TakeDrawingNote();
        if (also_ != nullptr)
            also_->ObjectEnds(index, offset);
    }

  private:
    RenderCache& cache_;
    std::vector<ObjectSpan>& spans_;
    LabelBodyObserver* also_;
};

}  // namespace

ObjectByObjectBody BuildObjectByObject(LabelCommandBuilder& commands, std::string_view record,
                                       LabelBodyObserver* also) {
    ObjectByObjectBody body;
    RenderCache& cache = commands.Context().Cache();
    SpanRecorder spans(cache, body.spans, also);
    cache.KeepDrawingNotes(true);
    try {
        commands.AppendLabelBody(record, body.bytes, &spans);
    } catch (...) {
        cache.KeepDrawingNotes(false);
        throw;
    }
    cache.KeepDrawingNotes(false);
    return body;
}

namespace {

// Stands for a label in the maps. Equality compares both halves, so two labels are mixed up only
// if both hashes collide.
struct LabelKey {
    std::uint64_t a = 0, b = 0;
    bool operator==(const LabelKey&) const = default;
};
// The shift keeps equal halves from cancelling out: a = b = 5 gives 5 ^ 10 = 15, where a plain xor
// would give 0.
struct LabelKeyHash {
    std::size_t operator()(const LabelKey& k) const { return k.a ^ (k.b << 1); }
};

// What drawing a label gave: its check, where each object drew, and (for a preview) its
// picture. Labels with the same bytes share one.
struct DrawnCheck {
    LabelCheck check;
    std::vector<std::pair<std::size_t, DotRect>> objectBoxes;  // by object, what it drew
    // With a preview only.
    MonoBitmap ink;
    int labelLeft = 0;
    std::vector<std::string> legend;
    std::vector<std::string> renderingNotes;

    DotRect BoxOf(std::size_t object) const {
        for (const auto& [o, box] : objectBoxes) {
            if (o == object)
                return box;
        }
        return {};
    }
};

struct BuiltLabel {
    std::int64_t record = 0;  // 1-based
    std::int64_t line = 0;
    std::string bytes;  // ESC "A" to ESC "Z"
    std::vector<ObjectSpan> spans;
    std::vector<Finding> findings;
    // Where its checks come from: itself, or an earlier label with the same bytes.
    std::shared_ptr<const DrawnCheck> check;
    std::size_t sameAs = SIZE_MAX;  // index in the batch
    std::int32_t quantity = 1;      // what the job prints of it
};

// The end is exclusive: with spans 2 to 32 and 32 to 50, offset 32 belongs to the second. Offsets
// in the start command or the tail give null. The pointer is good only while the vector is
// unchanged.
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
                const std::string& header, bool keepPictures, std::optional<VerifyOptions> verify)
        : preview_(geometry, codePage, *this),
          printWidth_(printWidth),
          keepPictures_(keepPictures),
          verify_(verify) {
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
            throw QuernError("Q701", {{"line", label.line}});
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
        auto check = std::make_shared<DrawnCheck>();
        check->check = CheckLabel(*drawn.canvas, drawn.labelLeft, objects, printWidth_, &decoded_);
        for (const DrawnObject& o : objects) {
            const ObjectSpan* span = SpanAt(label.spans, o.offset);
            if (span == nullptr || o.box.Empty())
                continue;
            auto at = std::find_if(check->objectBoxes.begin(), check->objectBoxes.end(),
                                   [&](const auto& b) { return b.first == span->object; });
            if (at == check->objectBoxes.end()) {
                check->objectBoxes.emplace_back(span->object, o.box);
            } else {
                DotRect& box = at->second;
                box = {std::min(box.x0, o.box.x0), std::min(box.y0, o.box.y0),
                       std::max(box.x1, o.box.x1), std::max(box.y1, o.box.y1)};
            }
        }
        if (verify_)
            AddVerification(check->check, *drawn.canvas, objects, *verify_, &verified_);
        if (keepPictures_) {
            check->ink = drawn.canvas->Ink();
            check->labelLeft = drawn.labelLeft;
            check->legend = drawn.legend;
            check->renderingNotes = drawn.renderingNotes;
        }
        label.check = std::move(check);
        label_ = nullptr;
    }
    void Finish(const std::vector<std::string>&) override {}

  private:
    // The interpreter must be fed only through here, or fed_ would no longer match the offsets it
    // reports.
    void Feed(const std::string& bytes) {
        preview_.Feed(bytes);
        fed_ += bytes.size();
    }

    PreviewInterpreter preview_;
    DecodeCache decoded_;  // what the decoder read of this worker's symbols
    int printWidth_;
    bool keepPictures_;
    std::optional<VerifyOptions> verify_;  // none: symbols are not verified
    VerificationCache verified_;
    std::uint64_t fed_ = 0;
    std::uint64_t labelStart_ = 0;
    BuiltLabel* label_ = nullptr;
};

// Several workers, each drawing and checking the labels it takes on a thread of its own.
class CheckWorkers {
  public:
    CheckWorkers(const LabelLayout& label, const std::string& header, const CheckOptions& options) {
        unsigned count = options.workers;
        const bool keepPictures = !options.previewFolder.empty();
        std::optional<VerifyOptions> verify;
        if (options.verify)
            verify = VerifyOptions{label.dotsPerMm, options.verifySpec};
        const PreviewGeometry geometry = LabelGeometry(label);
        // One more worker than the cores the process may use: measured on two cores, as many
        // workers as cores left the cores idle part of the time (between batches, while a
        // worker waits), one more keeps them busy.
        if (count == 0)
            count = UsableCores() + 1;
        for (unsigned i = 0; i < count; ++i)
            workers_.push_back(std::make_unique<CheckWorker>(
                geometry, label.maxPrintWidthDots, label.Code(), header, keepPictures, verify));
    }

    ~CheckWorkers() { StopThreads(); }
    CheckWorkers(const CheckWorkers&) = delete;
    CheckWorkers& operator=(const CheckWorkers&) = delete;

    // Hands the labels to the workers, each of which takes the next label not yet taken; the
    // labels' results stay in their places. The labels must stay until Wait has returned.
    void Start(std::vector<BuiltLabel*> labels) {
        if (labels.empty()) {
            // Nothing to draw (every label repeats one checked before): no thread is woken.
            const std::lock_guard lock(mutex_);
            failure_ = nullptr;
            pending_ = 0;
            return;
        }
        if (threads_.empty())
            StartThreads();
        {
            const std::lock_guard lock(mutex_);
            labels_ = std::move(labels);
            next_ = 0;
            failedAt_ = SIZE_MAX;
            failure_ = nullptr;
            pending_ = workers_.size();
            ++generation_;
        }
        wake_.notify_all();
    }

    // Waits until the labels given to Start are checked; raises the error of the first label
    // that failed (a worker stops at its error; the labels before it are all taken).
    void Wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        if (failure_)
            std::rethrow_exception(failure_);
    }

  private:
    // The threads live as long as the workers: one a worker, waiting for each batch.
    void StartThreads() {
        try {
            for (std::size_t w = 0; w < workers_.size(); ++w)
                threads_.emplace_back([this, w] { Work(w); });
        } catch (...) {
            StopThreads();
            throw;
        }
    }

    void StopThreads() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    void Work(std::size_t w) {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
            lock.unlock();
            // Start changes the labels only once every worker is done with them.
            std::exception_ptr error;
            std::size_t at = 0;
            try {
                while ((at = next_.fetch_add(1, std::memory_order_relaxed)) < labels_.size())
                    workers_[w]->Check(*labels_[at]);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && at < failedAt_) {
                failedAt_ = at;
                failure_ = error;
            }
            if (--pending_ == 0)
                done_.notify_all();
        }
    }

    std::vector<std::unique_ptr<CheckWorker>> workers_;
    std::mutex mutex_;  // over what follows
    std::condition_variable wake_, done_;
    std::vector<BuiltLabel*> labels_;
    std::atomic<std::size_t> next_{0};  // the next label to take
    std::size_t failedAt_ = SIZE_MAX;   // the first label that failed, of the last batch
    std::exception_ptr failure_;        // its error
    std::size_t pending_ = 0;           // workers still at the batch
    std::uint64_t generation_ = 0;      // batches handed over
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The checks of recent labels, so that a label with the same bytes as one of them, or as an
// earlier label of its batch, takes that label's check and is not drawn again.
class RepeatedLabels {
  public:
    // REMEMBERED: how many labels' checks are kept past their batch (0: none).
    explicit RepeatedLabels(std::size_t remembered) : capacity_(remembered) {}

    // The labels of the batch that must be drawn: the first of each kind not seen lately.
    std::vector<BuiltLabel*> ToDraw(std::vector<BuiltLabel>& batch) {
        std::vector<BuiltLabel*> toDraw;
        inBatch_.clear();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const LabelKey key = KeyOf(batch[i]);
            if (const auto seen = remembered_.find(key); seen != remembered_.end()) {
                batch[i].check = seen->second;
            } else if (const auto first = inBatch_.find(key); first != inBatch_.end()) {
                batch[i].sameAs = first->second;
            } else {
                inBatch_.emplace(key, i);
                toDraw.push_back(&batch[i]);
            }
        }
        return toDraw;
    }

    // Once the labels to draw are checked: remembers their checks and hands them to their
    // repeats in the batch.
    void Remember(std::vector<BuiltLabel>& batch) {
        const bool verified = std::ranges::any_of(inBatch_, [&](const auto& first) {
            const auto& check = batch[first.second].check;
            return check && !check->check.verifications.empty();
        });
        if (remembered_.size() + inBatch_.size() >
            (verified ? std::min(capacity_, kRememberedVerified) : capacity_))
            remembered_.clear();
        for (auto& [key, i] : inBatch_) {
            if (capacity_ > 0)
                remembered_.emplace(key, batch[i].check);
        }
        for (BuiltLabel& label : batch) {
            if (label.sameAs != SIZE_MAX)
                label.check = batch[label.sameAs].check;
        }
    }

  private:
    // A repeated label has the same bytes and the same objects in them. Two independent
    // hashes of both stand for the label, so that its bytes need not be kept.
    static LabelKey KeyOf(const BuiltLabel& label) {
        ContentHash hash;
        hash.Add(label.bytes);
        for (const ObjectSpan& s : label.spans) {
            hash.Add(static_cast<std::int64_t>(s.object));
            hash.Add(static_cast<std::int64_t>(s.end));
        }
        const ContentKey key = hash.Key();
        return {key.a, key.b};
    }

    std::size_t capacity_;
    std::unordered_map<LabelKey, std::shared_ptr<const DrawnCheck>, LabelKeyHash> remembered_;
    std::unordered_map<LabelKey, std::size_t, LabelKeyHash> inBatch_;  // the batch's first of each
};

// The message code of each kind of finding: the report gives it beside the finding's own.
struct FindingCode {
    const char* finding;
    MessageId message;
};
// clang-format off
constexpr FindingCode kFindingCodes[] = {
    {finding::kEdge,       "Q711"},
    {finding::kQuietZone,  "Q712"},
    {finding::kDecode,     "Q713"},
    {finding::kGs1,        "Q714"},
    {finding::kCheckDigit, "Q715"},
    {finding::kOverflow,   "Q716"},
    {finding::kEmpty,      "Q717"},
    {finding::kPlaceholder, "Q718"},
    {finding::kMissingFile, "Q719"},
    {finding::kGlyph,       "Q720"},
    {finding::kCodePage,    "Q721"},
    {finding::kFields,      "Q722"},
    {finding::kQuantity,    "Q723"},
    {verify::kXDimension,    "Q724"},
    {verify::kRatio,         "Q725"},
    {verify::kDecodability,  "Q726"},
    {verify::kGrowth,        "Q727"},
    {verify::kDeadDot,       "Q728"},
    {verify::kBarHeight,     "Q729"},
    {verify::kDamage,        "Q730"},
};
// clang-format on

std::string MessageCodeOf(const std::string& finding) {
    for (const FindingCode& row : kFindingCodes) {
        if (finding == row.finding)
            return std::string(Message(row.message).Code());
    }
    return {};
}

// What the check tells: a line a finding on its output and, with a report file, a JSON line
// a finding; the totals at the end.
class CheckReport {
  public:
    CheckReport(const LabelLayout& layout, const std::string& reportPath, std::ostream& out)
        : layout_(layout), out_(out) {
        for (const auto& object : layout.objects)
            objects_.push_back(object.get());
        // Written beside itself and put in place when the check is done, as a job's output
        // file is: a check that stops leaves an earlier report as it was.
        if (!reportPath.empty())
            report_ = OpenOutputSink(reportPath);
    }

    const LabelObject& Object(std::size_t index) const { return *objects_[index]; }
    CheckTotals& Totals() { return totals_; }

    // The label's findings, those of its build and of its check, in the order of its objects;
    // each is written, and they are given back.
    std::vector<Finding> Add(BuiltLabel& label) {
        std::vector<Finding> findings = std::move(label.findings);
        if (label.check) {
            // A finding of the build is where its object drew.
            for (Finding& f : findings) {
                if (f.box.Empty() && f.object != SIZE_MAX)
                    f.box = label.check->BoxOf(f.object);
            }
            AddChecked(label, findings);
            AddVerified(label);
        }
        if (findings.empty())
            return findings;
        std::stable_sort(findings.begin(), findings.end(),
                         [](const Finding& a, const Finding& b) { return a.object < b.object; });
        ++totals_.labelsWithFindings;
        for (const Finding& f : findings)
            Write(label, f);
        return findings;
    }

    // The name of the section whose bytes at OFFSET drew it, as UTF-8.
    std::string SectionAt(const BuiltLabel& label, std::uint64_t offset) const {
        const ObjectSpan* span = SpanAt(label.spans, offset);
        return SectionOf(span != nullptr ? span->object : SIZE_MAX);
    }

    // The finding as its line says it, without the data line.
    std::string Line(const Finding& f) const {
        return "[" + (f.section.empty() ? SectionOf(f.object) : f.section) + "] " + f.kind + ": " +
               f.message + " (" + f.code + ")";
    }

    void Summary() {
        const CheckTotals& t = totals_;
        // The count of each finding code, as " (edge 1, empty 2)".
        std::string codes;
        for (const auto& [code, n] : t.findings)
            codes += (codes.empty() ? " (" : ", ") + code + " " + std::to_string(n);
        if (!codes.empty())
            codes += ")";
        out_ << Message(t.labels == 1 ? MessageId("check-summary-one") : MessageId("check-summary"),
                        {{"labels", static_cast<long long>(t.labels)},
                         {"found", static_cast<long long>(t.labelsWithFindings)},
                         {"codes", codes}})
                    .Text()
             << "\n"
             << Message("check-symbols",
                        {{"decoded", static_cast<long long>(t.symbolsDecoded)},
                         {"unchecked", static_cast<long long>(t.symbolsNotChecked)}})
                    .Text()
             << "\n";
        if (verified_)
            out_ << GradesText(t.verifiedGrades) << "\n";
        out_.flush();
        if (report_)
            FinishReport();
    }

  private:
    // The findings of the drawn label, each named after the section whose bytes drew it.
    void AddChecked(const BuiltLabel& label, std::vector<Finding>& findings) {
        const LabelCheck& check = label.check->check;
        totals_.symbolsDecoded += check.symbolsDecoded;
        totals_.symbolsNotChecked += check.symbolsNotChecked;
        // A value that printed a placeholder is the cause of whatever else its object shows.
        std::vector<std::size_t> placeholders;
        for (const Finding& f : findings) {
            if (f.code == std::string_view(finding::kGs1) ||
                f.code == std::string_view(finding::kPlaceholder))
                placeholders.push_back(f.object);
        }
        for (const LabelFinding& f : check.findings) {
            const ObjectSpan* span = SpanAt(label.spans, f.offset);
            const std::size_t object = span != nullptr ? span->object : SIZE_MAX;
            if (std::find(placeholders.begin(), placeholders.end(), object) != placeholders.end())
                continue;
            std::string kind = f.kind;
            if (span != nullptr && f.kind == "graphic") {
                kind = DescriptionOf(*objects_[object]);
            }
            findings.push_back({f.code, object, kind, f.message, f.box, {}});
        }
    }

    // Each verified symbol of the label: its grade counted, its record in the report.
    void AddVerified(const BuiltLabel& label) {
        for (const SymbolVerification& v : label.check->check.verifications) {
            verified_ = true;
            ++totals_.verifiedGrades[v.grade];
            if (report_)
                WriteReportLine(
                    VerificationLine(v, label.line, label.record, SectionAt(label, v.offset)));
        }
    }

    void Write(const BuiltLabel& label, const Finding& f) {
        ++totals_.findings[f.code];
        const std::string section = f.section.empty() ? SectionOf(f.object) : f.section;
        out_ << "line " << label.line << " " << Line(f) << "\n";
        if (!report_)
            return;
        nlohmann::json j = {
            {"code", f.code},
            {"line", label.line},
            {"record", label.record},
            {"section", section},
            {"kind", f.kind},
            {"message", f.message},
            {"message_code", MessageCodeOf(f.code)},
        };
        if (!f.box.Empty()) {
            j["box"] = {{"x", f.box.x0},
                        {"y", f.box.y0},
                        {"width", f.box.x1 - f.box.x0},
                        {"height", f.box.y1 - f.box.y0}};
        }
        WriteReportLine(j);
    }

    // The section's name as UTF-8.
    std::string SectionOf(std::size_t object) const {
        if (object >= objects_.size())
            return "?";
        return Utf8FromUnicode(layout_.Code().ToUnicode(objects_[object]->name));
    }

    void WriteReportLine(const nlohmann::json& j) {
        reportLines_ += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        reportLines_ += '\n';
        if (reportLines_.size() >= kReportBlock) {
            report_->Write(reportLines_);
            reportLines_.clear();
        }
    }

    void FinishReport() {
        const CheckTotals& t = totals_;
        nlohmann::json findings = nlohmann::json::object();
        for (const auto& [code, n] : t.findings)
            findings[code] = n;
        nlohmann::json summary = {{"labels", t.labels},
                                  {"labels_with_findings", t.labelsWithFindings},
                                  {"findings", findings},
                                  {"symbols_decoded", t.symbolsDecoded},
                                  {"symbols_not_checked", t.symbolsNotChecked}};
        if (verified_) {
            nlohmann::json grades = nlohmann::json::object();
            for (const auto& [grade, n] : t.verifiedGrades)
                grades[grade != 0 ? std::string(1, grade) : "ungraded"] = n;
            summary["verified"] = grades;
        }
        WriteReportLine({{"summary", summary}});
        report_->Write(reportLines_);
        reportLines_.clear();
        report_->Finish();
    }

    const LabelLayout& layout_;
    std::ostream& out_;
    std::vector<const LabelObject*> objects_;
    std::unique_ptr<JobSink> report_;  // none without a report
    std::string reportLines_;          // written in blocks
    CheckTotals totals_;
    bool verified_ = false;  // some symbol was verified
};

// The pictures of the checked labels in a preview folder: each finding that has a place on its
// label marked there, each verified symbol's grade beside it, and the sheet opening with a
// summary of the check and the lowest-graded symbols.
class CheckPictures {
  public:
    CheckPictures(const std::string& folder, const std::string& title)
        : folder_(folder, title, true, UsableCores()) {}

    void Add(const BuiltLabel& label, const std::vector<Finding>& findings,
             const CheckReport& report, const JobContext& job) {
        if (!label.check)
            return;
        const DrawnCheck& drawn = *label.check;
        CheckedLabelPicture picture;
        picture.number = label.record;
        picture.line = label.line;
        picture.quantity = label.quantity;
        picture.ink = &drawn.ink;
        picture.labelLeft = drawn.labelLeft;
        picture.legend = drawn.legend;
        picture.renderingNotes = drawn.renderingNotes;
        for (const Finding& f : findings) {
            picture.findings.push_back(report.Line(f));
            if (!f.box.Empty()) {
                picture.marks.push_back({f.box, f.code});
            } else if (f.object != SIZE_MAX) {
                // An object that drew nothing: a square of 2 mm where it would have been.
                const DotPosition at = job.PositionOf(report.Object(f.object));
                const std::int64_t side = job.Dots(2);
                picture.marks.push_back({{at.h, at.v, at.h + side, at.v + side}, f.code});
            }
        }
        for (const SymbolVerification& v : drawn.check.verifications) {
            verified_ = true;
            if (v.grade != 0 && !v.box.Empty())
                picture.marks.push_back({v.box, {}, v.grade});
            worst_.Add(v, label.record, label.line, report.SectionAt(label, v.offset));
        }
        if (!findings.empty()) {
            if (found_.size() < kLinked)
                found_.emplace_back(label.record, label.line);
            else
                ++notLinked_;
        }
        folder_.CheckedLabel(picture);
    }

    void Finish(const CheckTotals& totals) {
        std::string html =
            "<section class=\"summary\"><h2>" + HtmlEscape(Message("sheet-check-title").Text()) +
            "</h2>\n<p>" +
            HtmlEscape(Message("sheet-check-counts",
                               {{"labels", totals.labels}, {"found", totals.labelsWithFindings}})
                           .Text());
        if (totals.findings.empty()) {
            html += "</p>\n";
        } else {
            html += ":</p>\n<ul class=\"codes\">";
            for (const auto& [code, n] : totals.findings)
                html += "<li><code>" + HtmlEscape(code) + "</code> " + IntText(n) + "</li>";
            html += "</ul>\n<p class=\"found\">" + HtmlEscape(Message("sheet-check-found").Text());
            for (const auto& [number, line] : found_) {
                const std::string n = IntText(number);
                html += " <a href=\"#label-" + n + "\">" +
                        HtmlEscape(
                            Message("sheet-check-link", {{"number", n}, {"line", line}}).Text()) +
                        "</a>";
            }
            if (notLinked_ > 0)
                html +=
                    " " + HtmlEscape(Message("sheet-check-more", {{"count", notLinked_}}).Text());
            html += "</p>\n";
        }
        if (verified_)
            html += worst_.Html(totals.verifiedGrades);
        html += "</section>\n";
        folder_.FinishWithSummary(html, {});
    }

  private:
    // Labels with findings linked from the summary, in label order; the rest are counted.
    static constexpr std::size_t kLinked = 1000;

    PreviewFolder folder_;
    std::vector<std::pair<std::int64_t, std::int64_t>> found_;  // label number, data line
    std::int64_t notLinked_ = 0;
    bool verified_ = false;  // some symbol was verified
    WorstSymbols worst_;
};

class JobChecker {
  public:
    JobChecker(JobRunner& job, const CheckOptions& options, std::ostream& out)
        : job_(job),
          commands_(job.commands),
          report_(commands_.layout, options.reportPath, out),
          workers_(commands_.layout, commands_.JobHeader(), options),
          repeated_(options.previewFolder.empty() ? kRemembered : 0) {
        if (!options.previewFolder.empty())
            pictures_.emplace(options.previewFolder, options.previewTitle);
    }

    CheckTotals Run() {
        // The labels of one copy: the others are the same.
        RecordSource records = job_.OpenRecords(1);
        const RecordItemsInUse items(commands_, records);
        // While the workers check one batch, the next is built. With a preview each batch is
        // checked before the next is built, which bounds the pictures held.
        std::vector<BuiltLabel> checking, building;
        bool inWorkers = false;
        const auto finish = [&] {
            if (!inWorkers)
                return;
            inWorkers = false;
            workers_.Wait();
            repeated_.Remember(checking);
            Report(checking);
        };
        const auto start = [&] {
            checking.swap(building);
            building.clear();
            workers_.Start(repeated_.ToDraw(checking));
            inWorkers = true;
            if (pictures_)
                finish();
        };
        try {
            while (records.Next()) {
                const std::string_view record = records.Record();
                const std::int64_t index = ++report_.Totals().labels;
                errorContext_.Run(records.LineNumber(), [&] {
                    building.push_back(Build(record, index, records.LineNumber(), records.Items()));
                });
                if (building.size() == kBatch) {
                    finish();
                    start();
                }
            }
        } catch (...) {
            // The labels before the failing record are checked and told first, as they were
            // before it was read.
            finish();
            throw;
        }
        finish();
        start();
        finish();
        report_.Summary();
        if (pictures_)
            pictures_->Finish(report_.Totals());
        return report_.Totals();
    }

  private:
    // The label as the job builds it, with the findings its build shows: a value that prints
    // nothing, a text cut by its box.
    BuiltLabel Build(std::string_view record, std::int64_t index, std::int64_t line,
                     const RecordItems& items) {
        BuiltLabel label;
        label.record = index;
        label.line = line;
        ObjectByObjectBody body = BuildObjectByObject(commands_, record, &errorContext_);
        label.bytes = std::move(body.bytes);
        for (ObjectSpan& span : body.spans) {
            if (std::optional<Finding> f = build_.OfObject(span, report_.Object(span.object)))
                label.findings.push_back(std::move(*f));
            if (span.end != span.begin)
                label.spans.push_back(std::move(span));
        }
        label.quantity = build_.OfRecord(record, line, items, label.findings);
        // The tail ends the label for the drawing; one copy is enough to check it.
        AppendLabelTail(label.bytes, CutSettings{}, 0, false, 1);
        return label;
    }

    // The findings of the checked batch, in label order, and their pictures.
    void Report(std::vector<BuiltLabel>& batch) {
        for (BuiltLabel& label : batch) {
            const std::vector<Finding> findings = report_.Add(label);
            if (pictures_)
                pictures_->Add(label, findings, report_, commands_.Context());
        }
    }

    JobRunner& job_;
    LabelCommandBuilder& commands_;
    CheckReport report_;
    CheckWorkers workers_;
    RepeatedLabels repeated_;
    BuildFindings build_{commands_.layout};
    std::optional<CheckPictures> pictures_;  // with a preview folder
    RecordErrorContext errorContext_;
};

}  // namespace

// Counts findings, not labels: one label with two findings adds 2.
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
