#include "service/store/service_store.h"

#include <array>
#include <utility>

namespace quern {

namespace {

constexpr std::array<std::pair<ServiceJobState, std::string_view>, 7> kStateNames{{
    {ServiceJobState::kQueued, "queued"},
    {ServiceJobState::kChecking, "checking"},
    {ServiceJobState::kPrinting, "printing"},
    {ServiceJobState::kDone, "done"},
    {ServiceJobState::kFailed, "failed"},
    {ServiceJobState::kCancelled, "cancelled"},
    {ServiceJobState::kHeld, "held"},
}};

}  // namespace

std::string_view StateName(ServiceJobState state) {
    for (const auto& [s, name] : kStateNames)
        if (s == state)
            return name;
    return "queued";
}

std::optional<ServiceJobState> StateNamed(std::string_view name) {
    for (const auto& [s, n] : kStateNames)
        if (n == name)
            return s;
    return std::nullopt;
}

bool IsFinal(ServiceJobState state) {
    return state == ServiceJobState::kDone || state == ServiceJobState::kFailed ||
           state == ServiceJobState::kCancelled;
}

}  // namespace quern
