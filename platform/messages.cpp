#include "platform/messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace quern {

namespace {

constexpr const char* kDomain = "quern";

bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

const char* Tr(const char* piece) {
    return dgettext(kDomain, piece);
}

bool WantsEnglish(const char* language, const char* lcAll, const char* lcMessages,
                  const char* lang) {
    const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : lang;
    if (!Set(locale))
        return false;
    const std::string_view name(locale);
    if (name == "C" || name == "POSIX" || name.starts_with("C."))
        return false;
    if (Set(language)) {
        std::string_view list(language);
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            const std::string_view entry = list.substr(0, colon);
            if (entry.starts_with("en"))
                return true;
            if (entry.starts_with("zh"))
                return false;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
        return false;
    }
    return name.starts_with("en");
}

void SetUpMessages(const std::string& localeDir) {
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    if (!WantsEnglish(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                      std::getenv("LANG")))
        return;
    // Only the message category follows the locale: numbers and text in the job must not.
    // An English locale need not be installed: the built-in C.UTF-8 with LANGUAGE "en" picks
    // the same catalogue.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::setenv("LANGUAGE", "en", 1);
}

}  // namespace quern
