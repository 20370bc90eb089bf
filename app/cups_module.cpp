// The entry of quern-cups.
#include "app/module_tables.h"
#include "printers/ipp.h"
#include "printers/schemes.h"

QUERN_MODULE_ENTRY const void* quern_print_system() {
    using namespace quern;
    // The table is static, so the pointer handed out stays valid after the function returns, for
    // repeated calls too.
    static constexpr PrintSystemCalls kCalls{&MakeCupsPrintSystem, &StartIppJob, &IppStatus,
                                             &QueueStatus, &WaitForQueueJob};
    return &kCalls;
}
