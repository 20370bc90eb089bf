// The entry of quern-serve: the print service, whose runs are the engine's, with the check and
// the pictures from quern-modes.
#include "app/module_loader.h"
#include "app/module_tables.h"
#include "app/service_runs.h"
#include "service/print_service.h"

namespace {

int Serve(int argc, char** argv) {
    using namespace quern;
    const std::unique_ptr<ServiceRuns> runs =
        MakeServiceRuns(ModuleTableOf<ModeRuns>(kModesModule, kModesEntry));
    return ServeMain(argc, argv, *runs);
}

}  // namespace

QUERN_MODULE_ENTRY const void* quern_serve() {
    static constexpr quern::ServeCalls kCalls{&Serve};
    return &kCalls;
}
