// The program's shared modules: the parts that bring large libraries with them (the print
// queues, the host fonts, the runs that draw, check, dump and serve labels) are opened on
// first use, so that a job that needs none of them never loads their libraries.
#pragma once

namespace quern {

// The table that module NAME (quern-NAME.so) gives through its entry ENTRY, an extern "C"
// function without arguments. The module is looked for in modules/ beside the program (a
// build), else in the program's module folder of the install; it is opened once and stays
// open. Raises Q214 when the module or its entry cannot be found.
const void* ModuleTable(const char* name, const char* entry);

template <typename Table>
const Table& ModuleTableOf(const char* name, const char* entry) {
    return *static_cast<const Table*>(ModuleTable(name, entry));
}

}  // namespace quern
