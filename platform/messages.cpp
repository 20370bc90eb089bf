/*
 * Picks the process's language from the locale variables and translates loose pieces of text.
 * SetUpMessages passes the environment to WantsEnglish and stores the answer with the catalogue's
 * path in the state that platform/message.h declares, from which Tr reads both. Before that call,
 * Tr hands each piece back unchanged.
 */
#include "platform/messages.h"

#include <cstdlib>
#include <string_view>

#include "platform/message.h"

namespace quern {

namespace {

// A variable set to an empty string counts as unset, so the next one in order is tried.
bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

const char* Tr(const char* piece) {
    if (ProcessLanguage() != Language::kEnglish)
        return piece;
    const char* english = ProcessCatalogue().Find(piece);
    return english != nullptr ? english : piece;
}

bool WantsEnglish(const char* language, const char* lcAll, const char* lcMessages,
                  const char* lang) {
    const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : lang;
    if (!Set(locale))
        return false;
    const std::string_view name(locale);
    if (name == "C" || name == "POSIX" || name.starts_with("C."))
        return false;
    // "fr:en:zh" gives English, since entries of other languages are passed over. A list with
    // neither language gives false, even when the locale itself is English.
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
    // The catalogue is there whatever the language (a page served to a browser that asks for
    // English is made in English), read when a message first needs it.
    const bool english = WantsEnglish(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                      std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    SetProcessMessages(english ? Language::kEnglish : Language::kChinese,
                       localeDir + "/en/LC_MESSAGES/quern.mo");
}

}  // namespace quern
