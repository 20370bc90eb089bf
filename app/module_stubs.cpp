// The program's side of the parts that live in its modules: each opens its module on first
// use (app/module_loader.h). The tests link those parts themselves, without these.
#include <memory>

#include "app/module_loader.h"
#include "app/module_tables.h"

namespace quern {

struct FontEngine::Impl {
    const FontEngineCalls& calls;
    void* engine;
};

FontEngine::FontEngine() {
    const auto& calls = ModuleTableOf<FontEngineCalls>(kFontsModule, kFontsEntry);
    impl_ = std::make_unique<Impl>(Impl{calls, calls.make()});
}

FontEngine::~FontEngine() {
    impl_->calls.destroy(impl_->engine);
}

HostFont& FontEngine::Font(const FontRequest& request) {
    return impl_->calls.font(impl_->engine, request);
}

std::unique_ptr<PrintSystem> MakeCupsPrintSystem(std::chrono::milliseconds patience) {
    return ModuleTableOf<PrintSystemCalls>(kCupsModule, kCupsEntry).make(patience);
}

}  // namespace quern
