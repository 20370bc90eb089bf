#include "layout/objects/modelsettings.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadNRSettings(const std::string& section) {
    NRSettings = std::make_unique<TKiroNRSeting>();
    NRSettings->Name = section;
    NRFamily = true;
}

void TKiroLabel::LoadNSSettings(const std::string& section) {
    NSSettings = std::make_unique<TKiroNSSeting>();
    NSSettings->Name = section;
    NSSection = true;
}

void TKiroLabel::LoadNUSettings(const std::string& section) {
    NUSettings = std::make_unique<TKiroNUSeting>();
    NUSettings->Name = section;
    NUFamily = true;
}

void TKiroLabel::LoadKSeriesSettings(const std::string& section) {
    KSeriesSettings = std::make_unique<TKiroNWSeting>();
    KSeriesSettings->Name = section;
    KSeriesSection = true;
}

std::string TKiroGIN::JobHeader() const {
    return CommonHeader();
}
std::string TKiroGIN::NRHeader() const {
    return {};
}
std::string TKiroGIN::NSHeader() const {
    return {};
}
std::string TKiroGIN::KSeriesHeader() const {
    return {};
}
std::string TKiroGIN::NUHeader() const {
    return {};
}
std::string TKiroGIN::CommonHeader() const {
    return {};
}

}  // namespace quern
