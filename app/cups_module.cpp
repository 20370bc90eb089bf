// The entry of quern-cups.
#include "app/module_tables.h"

QUERN_MODULE_ENTRY const void* quern_print_system() {
    static constexpr quern::PrintSystemCalls kCalls{&quern::MakeCupsPrintSystem};
    return &kCalls;
}
