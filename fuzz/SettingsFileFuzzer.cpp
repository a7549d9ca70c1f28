// The settings file is a text anyone can edit. Its parser must take any bytes; every setting read from what
// it holds must stay in its reader's range; and what the program writes back must read as it was written.
#include "backends/linux/JsonFileDefaults.h"
#include "common/SettingsTable.h"
#include "platform/Defaults.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using nokto::Value;

// The values of one file, as the settings table reads them.
class ParsedSettings final : public nokto::Defaults {
public:
    explicit ParsedSettings(std::map<std::string, Value> values) : m_values(std::move(values)) {}
    Value value(const std::string& key) const override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? Value() : it->second;
    }
    void set(const std::string& key, const Value& value) override { m_values[key] = value; }
    void remove(const std::string& key) override { m_values.erase(key); }
    std::vector<std::string> keys() const override {
        std::vector<std::string> out;
        for (const auto& entry : m_values)
            out.push_back(entry.first);
        return out;
    }
    nokto::SubscriptionId onChange(std::function<void()>) override { return 0; }
    void unsubscribe(nokto::SubscriptionId) override {}

private:
    std::map<std::string, Value> m_values;
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Every number reader of the table, with the range it promises.
void readNumbers(const nokto::Defaults& d) {
    using namespace nokto::settings;
    const std::int64_t idle = idleSeconds.read(d);
    require(idle >= 1 && idle <= maxIdleSeconds);
    const double effect = effectSeconds.read(d);
    require(effect >= 0 && effect <= maxEffectSeconds);
    require(fxGPUMaxPixels.read(d) >= 262144);
    require(fxMaxSide.read(d) >= 1);
    const double zoom = settingsZoom.read(d);
    require(zoom >= 0.85 && zoom <= 1.5);
    const std::int64_t minutes = workFocusMinutes.read(d);
    require(minutes == 0 || minutes == 25 || minutes == 50 || minutes == 90);
    const double shade = workFocusShade.read(d);
    require(shade == 1.0 || shade == 0.75 || shade == 0.5);
    const double rested = restedSeconds.read(d);
    require(rested >= 0 && rested <= maxRestedSecondsToday);
    const double total = restedTotalSeconds.read(d);
    require(total >= 0 && total <= maxRestedTotalSeconds);
    require(std::isfinite(pausedUntil.read(d)) && std::isfinite(workFocusEndsAt.read(d)));
    (void)mediaAwakeMinutes.read(d);
    (void)frameRate.read(d);
    (void)fxGPUMaxSide.read(d);
    (void)workFocusStartedAt.read(d);
}

void readTheRest(const nokto::Defaults& d) {
    using namespace nokto::settings;
    for (const nokto::BoolSetting* setting :
         {&enabled, &spotlight, &focusMode, &stayAwake, &agentMode, &videoControlsStayDark, &keepActiveWhileDictating,
          &openSettingsOnEscExit, &workFocusActive, &videoOnly, &centerVideo, &restBrowserBars, &allFloating,
          &allMedia, &keepLastUsed, &keepCallsLit, &showKeptWindowPill, &wakeForMessages, &wakeForAgents,
          &onboarded, &allowURLAutomation, &moveToApplicationsOffered, &alertAppsMigratedV1})
        (void)setting->read(d);
    for (const nokto::TextSetting* setting : {&followTrigger, &wakeEffect, &mainScreen, &streamLayout, &restedDay})
        (void)setting->read(d);
    for (const nokto::LineListSetting* setting :
         {&monitorsOff, &monitorsOn, &alwaysLitApps, &neverKeepLitApps, &messageApps, &agentApps})
        (void)setting->read(d);
    for (const nokto::StructuredSetting* setting : {&displayAliases, &pinMemory})
        (void)setting->read(d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, Value> values = nokto::JsonFileDefaults::parse(text);
    ParsedSettings settings(values);
    readNumbers(settings);
    readTheRest(settings);

    // Written back and read again, the values give the same file.
    const std::string written = nokto::JsonFileDefaults::serialize(values);
    const std::string rewritten = nokto::JsonFileDefaults::serialize(nokto::JsonFileDefaults::parse(written));
    require(rewritten == written);
    return 0;
}
