// What every page of the program's web views shares: the frame of a page (its language, title
// and head), its words made from the message table in the reader's language and escaped, the
// words its script says, and the common styles.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/message.h"

namespace quern {

// A word or text of a page in LANGUAGE, HTML-escaped (its parts too).
std::string PageText(MessageId id, Language language,
                     std::initializer_list<MessagePart> parts = {});

// The head of a page: the doctype, <html lang> of LANGUAGE, the character set and viewport,
// the title (already escaped) and then HEAD as it is (its styles and scripts), up to </head>.
std::string PageHead(Language language, const std::string& title, std::string_view head);

// The words IDS (message rows) with their parts in braces, in LANGUAGE, as a JSON object
// escaped for an attribute value: the data-words a page's script reads its words from.
std::string PageWords(std::initializer_list<const char*> ids, Language language);

// The styles every page starts from: the header bar, the main part, cards of jobs, their
// facts, notes and label pictures.
extern const std::string_view kPageStyle;

}  // namespace quern
