#include "app/module_loader.h"

#include <dlfcn.h>

#include <string>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/message.h"

namespace quern {

namespace {

std::string ModuleFolder() {
    const std::string folder = ProgramFolder();
    if (FileExists(folder + "modules/quern-modes.so"))
        return folder + "modules/";
    return folder + "../" + QUERN_MODULEDIR + "/";
}

}  // namespace

const void* ModuleTable(const char* name, const char* entry) {
    const std::string path = ModuleFolder() + "quern-" + name + ".so";
    // Opened again on every call, dlopen hands back the module already loaded; it is never
    // closed, as the tables it gives out live as long as the program.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // The loader's reason begins with the file it could not load (the module or a
        // library the module needs).
        const char* reason = ::dlerror();
        throw QuernError("Q214", {{"module", reason != nullptr ? std::string(reason) : path}});
    }
    void* symbol = ::dlsym(module, entry);
    if (symbol == nullptr) {
        const char* reason = ::dlerror();
        throw QuernError("Q214", {{"module", path + ": " + (reason != nullptr ? reason : entry)}});
    }
    using Entry = const void* (*)();
    return reinterpret_cast<Entry>(symbol)();
}

}  // namespace quern
