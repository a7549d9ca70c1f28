// The rate texts name the desktop's display settings, where a screen's rate is chosen, and its power saver,
// which can hold a screen below its best rate.
#include "settings/RefreshRateTexts.h"

#include <algorithm>

namespace nokto {

namespace {

// The texts below rely on these bounds: active is at least 24, supported is never below active,
// and runs is never above active. So supported > active alone tells that the screen could go
// faster than it is set to now.
struct Rates {
    long long active;    // A: the rate the screen runs at now
    long long supported; // S: its best rate at the current size
    long long target;    // J: what the setting asks of it
    long long runs;      // f: what it runs the motion at
};

// active comes first because the other three build on it. With frameRate 90 on a screen set to 60
// of 120 Hz, active is 60, supported 120, target 90 and runs 60.
Rates ratesOf(int frameRate, const DisplayRefreshProfile& profile) {
    Rates r;
    // A reported rate below 24, zero included, counts as 24; a profile with 0 and 0 gives active
    // 24 and supported 24.
    r.active = std::max<long long>(profile.activeMaxHz, 24);
    r.supported = std::max<long long>(profile.supportedMaxHz, r.active);
    // A negative setting asks for the screen's own active rate and 0 asks for 30. At 24 Hz, 0
    // gives target 30 and runs 24, yet rateCapped does not count that as capped.
    r.target = frameRate < 0 ? r.active : frameRate == 0 ? 30 : frameRate;
    r.runs = std::min(r.target, r.active);
    return r;
}

std::string n(long long value) { return std::to_string(value); }

// One entry in the list cappedSentence builds, used there only for a capped screen. With the power
// saver on, it takes the plain limit wording, without the better rate.
std::string cappedItem(const DisplayRefreshProfile& profile, const Rates& r, bool es) {
    const std::string& name = profile.name;
    if (r.active < r.supported && !profile.lowPowerMode)
        return es ? name + ": en " + n(r.active) + " Hz en la configuración de pantallas, hasta " + n(r.supported) +
                        " Hz (va a " + n(r.runs) + " Hz)"
                  : name + ": set to " + n(r.active) + " Hz in display settings, up to " + n(r.supported) +
                        " Hz (runs at " + n(r.runs) + " Hz)";
    return es ? name + ": limitada a " + n(r.active) + " Hz (va automáticamente a " + n(r.runs) + " Hz)"
              : name + ": limited to " + n(r.active) + " Hz (runs automatically at " + n(r.runs) + " Hz)";
}

// Needs a capped screen, p above active. Then runs equals active, which is why `a` can serve both
// as the limit and as the rate it runs at.
std::string oneCappedScreen(int p, const DisplayRefreshProfile& profile, const Rates& r, bool es) {
    const std::string& name = profile.name;
    const std::string a = n(r.active);
    // Tested before the display settings case: that condition also holds under the power saver and
    // would give the wrong reason.
    if (r.active < r.supported && profile.lowPowerMode)
        return es ? "Elegiste " + n(p) + " Hz y " + name + " está limitada a " + a +
                        " Hz con el ahorro de energía activado (funciona automáticamente a " + a + " Hz)."
                  : n(p) + " Hz is selected, and " + name + " is capped at " + a +
                        " Hz while the power saver is on (running automatically at " + a + " Hz).";
    if (r.active < r.supported)
        return es ? "Elegiste " + n(p) + " Hz y " + name + " está en " + a +
                        " Hz en la configuración de pantallas del escritorio (admite hasta " + n(r.supported) +
                        " Hz; funciona automáticamente a " + a + " Hz)."
                  : n(p) + " Hz is selected, and " + name + " is set to " + a +
                        " Hz in the desktop's display settings (supports up to " + n(r.supported) +
                        " Hz; running automatically at " + a + " Hz).";
    return es ? "Elegiste " + n(p) + " Hz y " + name + " está limitada a " + a +
                    " Hz. Nokto la ejecuta automáticamente a su máximo (" + a + " Hz)."
              : n(p) + " Hz is selected, and " + name + " is limited to " + a +
                    " Hz. Nokto runs it automatically at its best (" + a + " Hz).";
}

// Called once some screen is known to be capped, so a lone profile must be that one. With several,
// the uncapped ones are listed too: 90 on screens at 60 and 120 Hz shows a limit of 60 for the
// first and plain "90 Hz" for the second.
std::optional<std::string> cappedSentence(const std::vector<DisplayRefreshProfile>& profiles, int p, bool es) {
    if (profiles.size() == 1)
        return oneCappedScreen(p, profiles.front(), ratesOf(p, profiles.front()), es);
    std::string text = es ? "Frecuencia automática por pantalla para " + n(p) + " Hz: "
                          : "Automatic per-screen refresh for " + n(p) + " Hz: ";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Rates r = ratesOf(p, profiles[i]);
        if (i > 0)
            text += " · ";
        text += rateCapped(p, profiles[i]) ? cappedItem(profiles[i], r, es)
                                           : profiles[i].name + ": " + n(r.runs) + " Hz";
    }
    return text;
}

// Called with a negative p and at least one profile, as front() needs one. A negative p makes runs
// equal active, so the active rate is the one shown.
std::optional<std::string> bestRateSentence(const std::vector<DisplayRefreshProfile>& profiles, int p, bool es) {
    if (profiles.size() == 1) {
        const DisplayRefreshProfile& profile = profiles.front();
        const Rates r = ratesOf(p, profile);
        if (r.active < r.supported) {
            const std::string a = n(r.active), s = n(r.supported);
            if (profile.lowPowerMode)
                return es ? profile.name + " está limitada a " + a + " Hz con el ahorro de energía activado (hasta " + s +
                                " Hz)."
                          : profile.name + " is capped at " + a + " Hz while the power saver is on (up to " + s + " Hz).";
            return es ? profile.name + " está en " + a +
                            " Hz en la configuración de pantallas del escritorio (admite hasta " + s + " Hz)."
                      : profile.name + " is set to " + a + " Hz in the desktop's display settings (supports up to " +
                            s + " Hz).";
        }
    }
    // A lone screen already at its best rate also gets here; it trivially matches itself, so the
    // result is no sentence.
    const long long first = ratesOf(p, profiles.front()).active;
    const bool allSame = std::all_of(profiles.begin(), profiles.end(), [&](const DisplayRefreshProfile& profile) {
        return ratesOf(p, profile).active == first;
    });
    if (allSame)
        return std::nullopt;
    std::string text = es ? "Frecuencia automática por pantalla: " : "Automatic per-screen refresh: ";
    for (std::size_t i = 0; i < profiles.size(); ++i)
        text += (i > 0 ? " · " : "") + profiles[i].name + ": " + n(ratesOf(p, profiles[i]).active) + " Hz";
    return text;
}

} // namespace

// Compares with the active rate after its floor of 24: on a profile reporting 0, a setting of 24
// is not capped and 25 is.
bool rateCapped(int frameRate, const DisplayRefreshProfile& profile) {
    return frameRate > 0 && ratesOf(frameRate, profile).active < frameRate;
}

RateTextTone rateTextTone(int frameRate, const DisplayRefreshProfile& profile) {
    // Capped has to win over lively: 90 on a 60 Hz screen meets both tests.
    if (rateCapped(frameRate, profile))
        return RateTextTone::capped;
    if (frameRate > 59 || frameRate < 0)
        return RateTextTone::lively;
    return RateTextTone::quiet;
}

// The cases form a chain in which each return narrows what the later ones can assume, so their
// order matters. The rates come from ratesOf, with a for active, s for supported and f for runs.
std::string screenRateText(int p, const DisplayRefreshProfile& profile, bool es) {
    const Rates r = ratesOf(p, profile);
    const std::string a = n(r.active), s = n(r.supported), f = n(r.runs);
    // As active is at least 24, a setting counts as above only from 25 up.
    const bool above = p >= 1 && p > r.active;
    const bool more = r.supported > r.active;
    const bool standard = p >= 0 && p <= 59;
    if (above && more && profile.lowPowerMode)
        return es ? a + " Hz en ahorro de energía · hasta " + s + " Hz" : a + " Hz in power saver · up to " + s + " Hz";
    if (above && more)
        return es ? "En " + a + " Hz en la configuración de pantallas · hasta " + s + " Hz"
                  : "Set to " + a + " Hz in display settings · up to " + s + " Hz";
    if (above)
        return es ? "Limitada a " + a + " Hz · va a " + f + " Hz" : "Limited to " + a + " Hz · runs at " + f + " Hz";
    // From here p is at most active. For settings 0 to 59 the text tells what the screen can do,
    // not what runs: 30 on a screen set to 60 of 120 Hz gives "Up to 120 Hz (set to 60 Hz)".
    if (standard && more)
        return es ? "Hasta " + s + " Hz (en " + a + " Hz)" : "Up to " + s + " Hz (set to " + a + " Hz)";
    if (standard && r.active > 60)
        return es ? "Hasta " + a + " Hz" : "Up to " + a + " Hz";
    if (standard)
        return es ? "Máx. " + a + " Hz" : a + " Hz max";
    // Only negative settings and those from 60 to active are left, so f is either active or p
    // itself.
    if (more && profile.lowPowerMode)
        return es ? f + " Hz en ahorro de energía · hasta " + s + " Hz" : f + " Hz in power saver · up to " + s + " Hz";
    if (more)
        return es ? f + " Hz · hasta " + s + " Hz en la configuración de pantallas" : f + " Hz · up to " + s + " Hz in display settings";
    // Now supported equals active, and f is lower only when p is: 60 on a 120 Hz screen gives
    // "Running at 60 Hz · up to 120 Hz".
    if (r.runs < r.active)
        return es ? "A " + f + " Hz · hasta " + a + " Hz" : "Running at " + f + " Hz · up to " + a + " Hz";
    if (p >= 0 || r.active > 60)
        return es ? "A " + f + " Hz" : "Running at " + f + " Hz";
    // Left for a negative setting on a screen at 60 Hz or less, where a and f are the same number.
    return es ? "Máx. " + a + " Hz · va a " + f + " Hz" : a + " Hz max · runs at " + f + " Hz";
}

std::optional<std::string> refreshRateText(const std::vector<DisplayRefreshProfile>& profiles, int p, bool es) {
    // Both sentence helpers take the first profile unchecked, so an empty list must end here.
    if (profiles.empty())
        return std::nullopt;
    const bool anyCapped = std::any_of(profiles.begin(), profiles.end(),
                                       [p](const DisplayRefreshProfile& profile) { return rateCapped(p, profile); });
    // One capped screen is enough to explain them all. This cannot hide the best-rate sentence,
    // since a negative setting caps nothing.
    if (anyCapped)
        return cappedSentence(profiles, p, es);
    if (p < 0)
        return bestRateSentence(profiles, p, es);
    return std::nullopt;
}

} // namespace nokto
