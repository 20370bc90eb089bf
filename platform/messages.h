// The language of the program's messages: Traditional Chinese, as the messages are written,
// or English from the catalogue when the user's locale asks for English. Messages are made
// as a Message (platform/message.h) from their code and parts; Tr is for a piece of text
// that is not a message of its own.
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

// Sets the process's language up, once, at start-up, before any thread starts: the locale
// variables choose it, and the English catalogue is read from LOCALEDIR (the English locale
// need not be installed on the machine).
void SetUpMessages(const std::string& localeDir);

}  // namespace quern
