// The language of the program's messages: Traditional Chinese, as the messages are written,
// or English from the catalogue when the user's locale asks for English.
#pragma once

#include <string>

namespace quern {

// A fixed piece of a message in the language chosen at start-up: the piece itself (the
// catalogue's message id) when there is no translation.
const char* Tr(const char* piece);

// Whether the locale variables ask for English: the first of LC_ALL, LC_MESSAGES and LANG that
// is set names the locale; "C", "POSIX" and "C.*" keep the messages as they are written (and
// LANGUAGE is not looked at, as gettext does); otherwise LANGUAGE, when set, decides (English
// when an "en" entry comes before any "zh" one in its list), else the locale does.
bool WantsEnglish(const char* language, const char* lcAll, const char* lcMessages,
                  const char* lang);

// Sets the process up for Tr, once, at start-up: the catalogue folder LOCALEDIR, and under an
// English locale the message category and LANGUAGE such that gettext finds the English
// catalogue even when that locale is not installed on the machine.
void SetUpMessages(const std::string& localeDir);

}  // namespace quern
