#include "service/service_settings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/message.h"
#include "printers/destination.h"
#include "virtual_printer/virtual_printer.h"

namespace quern {

namespace {

// A configuration file larger than this is not one.
constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;
// The largest --max-body: a request's body is held in memory whole.
constexpr std::int64_t kMaxMaxBody = std::int64_t{1} << 30;

struct ServeOption {
    const char* name;
    const char* argument;
    MessageId help;  // its lines in the help
};

constexpr ServeOption kServeOptions[] = {
    {"config", "FILE", MessageId("serve-help-config")},
    {"listen", "[ADDRESS:]PORT", MessageId("serve-help-listen")},
    {"layouts", "DIR", MessageId("serve-help-layouts")},
    {"printer", "NAME=DEST", MessageId("serve-help-printer")},
    {"database", "URL", MessageId("serve-help-database")},
    {"state-dir", "DIR", MessageId("serve-help-state-dir")},
    {"token", "TOKEN", MessageId("serve-help-token")},
    {"instance", "NAME", MessageId("serve-help-instance")},
    {"max-body", "BYTES", MessageId("serve-help-max-body")},
    {"help", nullptr, MessageId("help-help")},
};

const ServeOption* OptionNamed(std::string_view name) {
    for (const ServeOption& o : kServeOptions) {
        if (name == o.name)
            return &o;
    }
    return nullptr;
}

// The settings as texts, by option name; printers by their name, in the order given.
struct Given {
    std::map<std::string, std::string> values;
    std::vector<ServicePrinter> printers;

    void Printer(ServicePrinter p) {
        for (ServicePrinter& q : printers) {
            if (q.name == p.name) {
                q = std::move(p);
                return;
            }
        }
        printers.push_back(std::move(p));
    }
    // OTHER's settings over these.
    void Over(Given other) {
        for (auto& [k, v] : other.values)
            values[k] = std::move(v);
        for (ServicePrinter& p : other.printers)
            Printer(std::move(p));
    }
    void Set(const std::string& name, std::string value) {
        if (name == "printer")
            Printer(ParsePrinterSetting(value));
        else
            values[name] = std::move(value);
    }
};

Given ReadConfigFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw QuernError("Q914", {{"file", path}, {"reason", std::strerror(errno)}});
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > kMaxConfigBytes)
        throw QuernError("Q914", {{"file", path}, {"reason", "> 1 MiB"}});
    Given given;
    std::istringstream lines(text.str());
    std::string line;
    long long number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        const std::size_t eq = trimmed.find('=');
        const std::string key(Trim(trimmed.substr(0, eq == std::string_view::npos ? 0 : eq)));
        const ServeOption* option = OptionNamed(key);
        if (eq == std::string_view::npos || option == nullptr || option->argument == nullptr ||
            key == "config")
            throw QuernError("Q915", {{"file", path}, {"line", number}, {"text", trimmed}});
        given.Set(key, std::string(Trim(trimmed.substr(eq + 1))));
    }
    return given;
}

std::int64_t ByteCount(const std::string& option, const std::string& text) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n <= 0 || n > kMaxMaxBody)
        throw QuernError("Q913", {{"option", "--" + option}, {"value", text}});
    return n;
}

}  // namespace

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.')
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

ServicePrinter ParsePrinterSetting(std::string_view text) {
    const std::size_t eq = text.find('=');
    ServicePrinter p;
    if (eq != std::string_view::npos) {
        p.name = std::string(Trim(text.substr(0, eq)));
        p.destination = std::string(Trim(text.substr(eq + 1)));
    }
    if (eq == std::string_view::npos || !IsSafeName(p.name) || p.destination.empty())
        throw QuernError("Q916", {{"value", text}});
    if (p.destination.starts_with("site:")) {
        p.site = p.destination.substr(5);
        if (!IsSafeName(p.site))
            throw QuernError("Q916", {{"value", text}});
    } else if (LooksLikeDestination(p.destination)) {
        ParsedDestination parsed = ParseDestination(p.destination);
        if (!parsed.destination)
            throw QuernError(*parsed.mistake);
    } else if (p.destination.starts_with("file:")) {
        if (p.destination.size() == 5)
            throw QuernError("Q916", {{"value", text}});
    } else if (p.destination.find_first_of("/\\ \t") != std::string::npos) {
        // A print queue's name.
        throw QuernError("Q916", {{"value", text}});
    }
    return p;
}

ServiceSettings ReadServiceSettings(const std::vector<std::string>& args, const char* envToken) {
    Given commandLine;
    std::optional<std::string> config;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--"))
            throw QuernError("Q911", {{"option", arg}});
        const std::size_t eq = arg.find('=');
        const std::string name =
            arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const ServeOption* option = OptionNamed(name);
        if (option == nullptr || (option->argument == nullptr && eq != std::string::npos))
            throw QuernError("Q911", {{"option", arg}});
        if (option->argument == nullptr)
            continue;  // --help, answered before
        std::string value;
        if (eq != std::string::npos)
            value = arg.substr(eq + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            throw QuernError("Q912", {{"option", "--" + name}});
        if (name == "config")
            config = value;
        else
            commandLine.Set(name, value);
    }
    Given given;
    if (config)
        given = ReadConfigFile(*config);
    given.Over(std::move(commandLine));

    ServiceSettings s;
    s.printers = std::move(given.printers);
    const auto value = [&](const char* name) -> const std::string* {
        const auto it = given.values.find(name);
        return it == given.values.end() ? nullptr : &it->second;
    };
    const auto nonEmpty = [&](const char* name, std::string& into) {
        if (const std::string* v = value(name)) {
            if (v->empty())
                throw QuernError("Q913", {{"option", std::string("--") + name}, {"value", *v}});
            into = *v;
        }
    };
    if (const std::string* v = value("listen")) {
        const auto address = ParseNetAddress(*v, "127.0.0.1");
        if (!address)
            throw QuernError("Q913", {{"option", "--listen"}, {"value", *v}});
        s.listen = *address;
    }
    nonEmpty("layouts", s.layouts);
    nonEmpty("state-dir", s.stateDir);
    if (const std::string* v = value("database"))
        s.database = *v;
    if (const std::string* v = value("token"))
        s.token = *v;
    else if (envToken != nullptr)
        s.token = envToken;
    // The token travels in a header and in the pages' cookie: visible ASCII that neither
    // splits.
    for (const char c : s.token) {
        if (c <= ' ' || c > '~' || c == ';' || c == ',' || c == '"' || c == '\\')
            throw QuernError("Q913", {{"option", "--token"}, {"value", "..."}});
    }
    if (const std::string* v = value("instance")) {
        if (!IsSafeName(*v))
            throw QuernError("Q913", {{"option", "--instance"}, {"value", *v}});
        s.instance = *v;
    }
    if (const std::string* v = value("max-body"))
        s.maxBody = ByteCount("max-body", *v);
    if (s.token.empty() && !IsLoopbackName(s.listen.host))
        throw QuernError("Q917", {{"address", s.listen.host}});
    return s;
}

std::string ServeUsageText() {
    std::string text = Message("serve-help-usage").Text();
    constexpr std::size_t kColumn = 26;
    for (const ServeOption& o : kServeOptions) {
        std::string head = std::string("      --") + o.name;
        if (o.argument != nullptr)
            head += std::string(" ") + o.argument;
        text += head.size() < kColumn ? head + std::string(kColumn - head.size(), ' ')
                                      : head + "\n" + std::string(kColumn, ' ');
        for (const char c : Message(o.help).Text())
            text += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
        text += "\n";
    }
    return text;
}

}  // namespace quern
