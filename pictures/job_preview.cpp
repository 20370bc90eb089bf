#include "pictures/job_preview.h"

#include <algorithm>
#include <cmath>

namespace quern {

namespace {

// Dots for a length of DOTS rounded up to whole millimetres, at least one.
int WholeMillimetres(std::int64_t dots, double dotsPerMm) {
    const auto mm = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(static_cast<double>(dots) / dotsPerMm - 1e-9)));
    return static_cast<int>(
        std::min<std::int64_t>(std::llround(static_cast<double>(mm) * dotsPerMm), kMaxPreviewDots));
}

}  // namespace

void JobPreview::Measure::Label(const PreviewLabel& label) {
    std::int64_t right = 0, bottom = 0;
    for (const DrawnObject& o : label.objects) {
        if (o.box.Empty())
            continue;
        right = std::max(right, o.box.x1);
        bottom = std::max(bottom, o.box.y1);
    }
    // A label that draws nothing keeps the size the drawing has.
    if (right > 0 && bottom > 0)
        sizes[label.number] = {WholeMillimetres(right, dotsPerMm_),
                               WholeMillimetres(bottom, dotsPerMm_)};
    // Up to its end command's ESC: whatever the drawing reads there belongs to this label.
    measuredTo = label.endOffset + 1;
}

JobPreview::JobPreview(const PreviewRequest& request, PreviewLabelSink& sink)
    : drawing_(JobFileGeometry(request), request.codePage, sink),
      measure_(JobFileGeometry(request).dotsPerMm) {
    if (request.labelSizeGiven)
        return;
    PreviewGeometry measuring = JobFileGeometry(request);
    // Only the drawn objects' places count: the measure draws on a small canvas, and its
    // objects' boxes reach as far as they do.
    measuring.width = measuring.height = 8;
    measuring_.emplace(measuring, request.codePage, measure_);
    measuring_->KeepDrawnObjects();
    drawing_.InferLabelSize([this](std::int64_t label) -> std::optional<std::pair<int, int>> {
        auto& sizes = measure_.sizes;
        sizes.erase(sizes.begin(), sizes.lower_bound(label));
        const auto found = sizes.find(label);
        if (found == sizes.end())
            return std::nullopt;
        return found->second;
    });
}

void JobPreview::ShareFace(MonoFace& face) {
    drawing_.ShareFace(face);
    if (measuring_)
        measuring_->ShareFace(face);
}

void JobPreview::Feed(std::string_view bytes) {
    if (!measuring_) {
        drawing_.Feed(bytes);
        drawn_ += bytes.size();
        return;
    }
    measuring_->Feed(bytes);
    pending_.append(bytes);
    DrawMeasured();
}

void JobPreview::DrawMeasured() {
    if (measuring_->LabelSizeStated()) {
        // The job's own size counts: the rest goes straight to the drawing.
        measuring_.reset();
        drawing_.Feed(pending_);
        drawn_ += pending_.size();
        pending_.clear();
        return;
    }
    if (measure_.measuredTo <= drawn_) {
        if (pending_.size() > kMaxHeldBytes) {
            measuring_.reset();
            drawing_.Feed(pending_);
            drawn_ += pending_.size();
            pending_.clear();
        }
        return;
    }
    const auto n = static_cast<std::size_t>(measure_.measuredTo - drawn_);
    drawing_.Feed(std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
    drawn_ = measure_.measuredTo;
}

void JobPreview::Finish() {
    if (measuring_) {
        measuring_->Finish();
        drawing_.Feed(pending_);
        pending_.clear();
        measuring_.reset();
    }
    drawing_.Finish();
}

}  // namespace quern
