// The entry of quern-serve: the print service, whose runs are the engine's.
#include "app/module_tables.h"
#include "app/service_runs.h"
#include "service/print_service.h"

namespace {

int Serve(int argc, char** argv) {
    using namespace quern;
    const std::unique_ptr<ServiceRuns> runs = MakeServiceRuns();
    return ServeMain(argc, argv, *runs);
}

}  // namespace

QUERN_MODULE_ENTRY const void* quern_serve() {
    static constexpr quern::ServeCalls kCalls{&Serve};
    return &kCalls;
}
