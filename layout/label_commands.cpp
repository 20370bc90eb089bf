/*
 * Builds the printer commands of a job: the header sent ahead of the labels, and the body of a
 * label for one record. The methods that run the objects first go through Context(), which
 * prepares them once for each load of the layout and keeps the JobContext between records.
 * Program() offers a compiled form of the label body, or null when AppendLabelBody has to be used.
 */
#include "layout/label_commands.h"

#include "commands/writer.h"
#include "fields/numtext.h"

namespace quern {

// The headers of the model settings come first, in list order with empty entries skipped, then the
// common one.
std::string LabelCommandBuilder::JobHeader() const {
    std::string out;
    for (const auto& settings : layout.models) {
        if (settings)
            settings->AppendHeader(out);
    }
    AppendCommonHeader(out);
    return out;
}

void LabelCommandBuilder::AppendCommonHeader(std::string& out) const {
    const LabelLayout& l = layout;
    const PrinterTraits& printer = l.traits;
    AppendCommand(out, code::kLabelStart);
    // At 8 dots per mm the limit is 178 * 8 = 1424 dots; a label of exactly that height already
    // gets the command.
    if (static_cast<double>(l.heightDots) >= 178 * l.dotsPerMm)
        AppendCommand(out, code::kExtendedLength);
    AppendCommand(out, code::kAutoReset);
    if (!printer.sendsDarkness) {
        AppendCommand(out, code::kBaseReference);
        out += "H0001V0001";
    }
    AppendCommand(out, code::kSpeed);
    out += l.speed;
    if (printer.sendsDarkness) {
        AppendCommand(out, code::kDarkness);
        out += l.darkness;
        // The printers take "B" here whatever the model sections name (ModelDarknessRange).
        out += 'B';
    }
    // The two cases differ in the width sent: the label's own, or the printer's maximum. A printer
    // that fits neither gets no size command.
    if (printer.sendsLabelSize) {
        AppendCommand(out, code::kLabelSize);
        AppendFixedWidth(out, l.heightDots, 4, "A1 hhhh");
        AppendFixedWidth(out, l.widthDots, 4, "A1 wwww");
    } else if (printer.nameEndsInE) {
        AppendCommand(out, code::kLabelSize);
        AppendFixedWidth(out, l.heightDots, 4, "A1 hhhh");
        AppendFixedWidth(out, l.maxPrintWidthDots, 4, "A1 wwww");
    }
    // A negative value sends no command, while 0 is sent like any other setting.
    if (l.zeroSlash >= 0) {
        AppendCommand(out, code::kZeroSlash);
        out += IntText(l.zeroSlash);
    }
    // The header closes its own label frame. AppendLabelBody opens one but leaves the end to its
    // caller.
    AppendCommand(out, code::kLabelEnd);
}

// Reuses the context while both the layout load and the record items are unchanged. New items
// alone make a new context without preparing the objects again.
const JobContext& LabelCommandBuilder::Context() {
    if (job_ && preparedLoad_ == layout.LoadCount() && job_->Items() == recordItems_)
        return *job_;
    cache_.UseLayoutLoad(layout.LoadCount());
    job_.emplace(layout, cache_, recordItems_);
    if (preparedLoad_ != layout.LoadCount()) {
        for (const auto& object : layout.objects)
            object->Prepare(*job_);
        // Set only after every object is prepared, so if one throws, the next call starts over.
        preparedLoad_ = layout.LoadCount();
    }
    return *job_;
}

void LabelCommandBuilder::AppendLabelBody(std::string_view record, std::string& out,
                                          LabelBodyObserver* observer) {
    const JobContext& job = Context();
    AppendCommand(out, code::kLabelStart);
    std::size_t index = 0;
    for (const auto& object : layout.objects) {
        if (observer != nullptr)
            observer->ObjectBegins(index, *object, out.size());
        // The observer gets sizes of `out` before and after, which bound the object's bytes. If
        // the object throws, ObjectEnds is not called for it.
        object->AppendCommands(job, record, out);
        if (observer != nullptr)
            observer->ObjectEnds(index, out.size());
        ++index;
    }
}

const LabelProgram* LabelCommandBuilder::Program() {
    Context();
    if (programLoad_ != layout.LoadCount()) {
        // Noted before compiling, so a layout that cannot be compiled is not tried again for every
        // record of the same load.
        programLoad_ = layout.LoadCount();
        program_.emplace();
        std::string start;
        AppendCommand(start, code::kLabelStart);
        program_->AddConstant(start);
        for (const auto& object : layout.objects) {
            // One object that does not compile drops the whole program, since a partial one would
            // leave out commands.
            if (!layout.IsFixedLength() || !object->Compile(*program_)) {
                program_.reset();
                break;
            }
        }
    }
    // Asked on every call: a drawing note holds the program back without discarding it.
    if (!program_ || cache_.DrawingNote() != nullptr)
        return nullptr;
    return &*program_;
}

std::string LabelCommandBuilder::LabelBody(std::string_view record) {
    std::string body;
    AppendLabelBody(record, body);
    return body;
}

// Gives the commands of a single object, without the label start that LabelBody puts first.
std::string LabelCommandBuilder::ObjectCommands(const LabelObject& object,
                                                std::string_view record) {
    std::string out;
    object.AppendCommands(Context(), record, out);
    return out;
}

}  // namespace quern
