// The entry of quern-fonts.
#include "app/module_tables.h"

namespace {

using quern::FontEngine;

void* Make() {
    return new FontEngine();
}

void Destroy(void* engine) {
    // The cast back to FontEngine must match what Make created: deleting through a void pointer
    // would be undefined and would not run the destructor.
    delete static_cast<FontEngine*>(engine);
}

quern::HostFont& Font(void* engine, const quern::FontRequest& request) {
    return static_cast<FontEngine*>(engine)->Font(request);
}

}  // namespace

QUERN_MODULE_ENTRY const void* quern_font_engine() {
    static constexpr quern::FontEngineCalls kCalls{&Make, &Destroy, &Font};
    return &kCalls;
}
