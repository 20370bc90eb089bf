// The entry of quern-snmp.
#include "app/module_tables.h"
#include "printers/schemes.h"

// The table has static storage, so the pointer stays valid afterwards.
QUERN_MODULE_ENTRY const void* quern_snmp_status() {
    static constexpr quern::SnmpCalls kCalls{&quern::SnmpStatus};
    return &kCalls;
}
