/*
 * Builds the shared pieces of the web pages as strings: translated words, the head, the words for
 * scripts and the style sheet. Words go from a message id through the catalogue to a text in the
 * reader's language and are escaped last. Nothing is kept between calls.
 */
#include "virtual_printer/page_frame.h"

#include "pictures/contact_sheet.h"
#include "virtual_printer/job_store.h"

namespace quern {

std::string PageText(MessageId id, Language language, std::initializer_list<MessagePart> parts) {
    // Escaping comes after the parts are filled in, so markup characters inside a part are escaped
    // as well.
    return HtmlEscape(Message(id, parts).Text(language, ProcessCatalogue()));
}

std::string PageHead(Language language, const std::string& title, std::string_view head) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + PageText("page-lang", language) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>" +
                       title + "</title>\n";
    // HEAD and the title go in unescaped, so the caller must have escaped whatever came from
    // outside.
    html += head;
    html += "</head>\n";
    return html;
}

std::string PageWords(std::initializer_list<const char*> ids, Language language) {
    nlohmann::json words = nlohmann::json::object();
    for (const char* id : ids)
        words[id] = Message(MessageId::Find(id).value()).Form(language, ProcessCatalogue());
    // JSON is full of double quotes, which would end the attribute if left unescaped.
    return HtmlEscape(JsonText(words));
}

// The header's extern declaration gives this const external linkage; without it the name would be
// local to this source.
const std::string_view kPageStyle =
    R"(body { font-family: sans-serif; background: #eee; margin: 0; }
header { background: #234; color: #fff; padding: 0.6em 1.2em; }
header h1 { font-size: 1.2em; margin: 0; }
header a { color: #fff; }
main { padding: 1em 1.2em; }
.job { background: #fff; box-shadow: 0 1px 4px #999; margin: 0 0 1.2em; padding: 0.8em 1em; }
.job h2 { font-size: 1.05em; margin: 0 0 0.3em; }
.facts { color: #444; font-size: 0.9em; margin: 0 0 0.4em; }
.facts span + span::before { content: " · "; }
.cut { color: #fff; background: #b30; padding: 0.1em 0.4em; font-size: 0.85em; }
.live { color: #fff; background: #080; padding: 0.1em 0.4em; font-size: 0.85em; }
.notes { color: #a40; font-size: 0.85em; margin: 0.3em 0; padding-left: 1.2em; }
.labels { display: grid; grid-template-columns: repeat(auto-fill, minmax(18em, 1fr));
          gap: 0.8em; align-items: start; }
figure { margin: 0; }
figure img { display: block; max-width: 100%; height: auto; border: 1px solid #bbb;
             image-rendering: pixelated; background: #fff; }
figcaption { font-size: 0.8em; color: #333; margin-top: 0.2em; }
figcaption ul { color: #a40; margin: 0.2em 0 0 1.1em; padding: 0; }
.more { font-size: 0.85em; }
.empty { color: #666; }
)";

}  // namespace quern
