/*
 * Decodes the JSON that describes a release and decides whether that release may replace the
 * running build. Decoding checks only the presence and type of the keys; ranges, digest, address
 * and version text are judged later by `isAcceptableUpdate`. A decoded manifest is therefore not
 * yet an acceptable one. `acceptedForm` then settles the version text that later steps compare and
 * display.
 */
#include "install/UpdateManifest.h"

#include "install/UpdateUrlRule.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace nokto {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Handles strings and integers only. The type is tested first because `get` throws on a mismatch,
// and because it would convert 12.5 to an integer, which is refused here.
template <class T>
bool readRequired(const nlohmann::json& object, const char* key, T& out) {
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string())
            return false;
    } else {
        if (!found->is_number_integer())
            return false;
    }
    out = found->get<T>();
    return true;
}

template <class T>
bool readOptional(const nlohmann::json& object, const char* key, std::optional<T>& out) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    T value{};
    // A key that is present with the wrong type fails the whole manifest; it is not treated as
    // absent.
    if (!readRequired(object, key, value))
        return false;
    out = value;
    return true;
}

} // namespace

std::optional<UpdateManifest> decodeManifest(std::string_view body) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so yields none below.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    UpdateManifest m;
    if (!readRequired(json, "version", m.version) || !readRequired(json, "build", m.build) ||
        !readRequired(json, "url", m.url) || !readRequired(json, "sha256", m.sha256) ||
        !readOptional(json, "bytes", m.bytes) || !readOptional(json, "notes", m.notes))
        return std::nullopt;
    return m;
}

std::string encodeManifest(const UpdateManifest& m) {
    nlohmann::json json{{"version", m.version}, {"build", m.build}, {"url", m.url}, {"sha256", m.sha256}};
    if (m.bytes)
        json["bytes"] = *m.bytes;
    if (m.notes)
        json["notes"] = *m.notes;
    // `dump` throws when a string is not valid UTF-8.
    return json.dump();
}

std::string trimmedText(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::string> safeVersionText(std::string_view version) {
    std::string text = trimmedText(version);
    // ".." is refused anywhere in the text, so "1..2" fails as well as "../1".
    if (text.empty() || text.find('/') != std::string::npos || text.find('\\') != std::string::npos ||
        text.find("..") != std::string::npos)
        return std::nullopt;
    // The cast is needed because `iscntrl` is undefined for negative char values.
    if (std::any_of(text.begin(), text.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return text;
}

std::optional<std::string> normalisedDigest(std::string_view digest) {
    std::string text = trimmedText(digest);
    if (text.size() != 64)
        return std::nullopt;
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return text;
}

// Each piece between dots counts by its digits alone ("3-beta4" is 34); a piece without digits, or one
// that overflows, is 0.
std::vector<std::int64_t> versionComponents(std::string_view version) {
    const std::string text = trimmedText(version);
    std::vector<std::int64_t> components;
    std::size_t start = 0;
    // Empty pieces are skipped, not counted as 0: "1..2" gives 1 and 2, and an empty text gives no
    // components.
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view piece(text.data() + start, dot - start);
        if (!piece.empty()) {
            std::int64_t value = 0;
            bool valid = false;
            for (char c : piece) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    continue;
                // Tests before multiplying, since signed overflow is undefined. After
                // 922337203685477580 a 7 still fits, but an 8 would pass the maximum and turns the
                // whole piece into 0.
                if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
                    valid = false;
                    value = 0;
                    break;
                }
                value = value * 10 + (c - '0');
                valid = true;
            }
            components.push_back(valid ? value : 0);
        }
        start = dot + 1;
    }
    return components;
}

namespace {

// The build number decides alone when it differs: build 12 named "1.0" beats build 11 named "2.0".
// Versions matter only between equal builds, where they compare as numbers, so 1.10 is newer than
// 1.9.
bool isNewer(const UpdateManifest& m, std::string_view currentVersion, std::int64_t currentBuild) {
    if (m.build != currentBuild)
        return m.build > currentBuild;
    const auto offered = versionComponents(m.version);
    const auto current = versionComponents(currentVersion);
    for (std::size_t i = 0; i < std::max(offered.size(), current.size()); ++i) {
        // The shorter version is padded with zeros, so 1.2 and 1.2.0 are equal and neither is
        // newer.
        const std::int64_t a = i < offered.size() ? offered[i] : 0;
        const std::int64_t b = i < current.size() ? current[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace

bool isAcceptableUpdate(const UpdateManifest& m, std::string_view currentVersion, std::int64_t currentBuild,
                        const std::set<std::string>& allowedHosts) {
    if (!safeVersionText(m.version) || m.build < 1 || !passesUpdateURLRule(m.url, allowedHosts) ||
        !normalisedDigest(m.sha256))
        return false;
    // The size is optional, but when given it must lie from 1 to `maxUpdateBytes`, both included.
    if (m.bytes && (*m.bytes < 1 || *m.bytes > maxUpdateBytes))
        return false;
    return isNewer(m, currentVersion, currentBuild);
}

// Only the version changes; the digest keeps the form it was received in, so a comparison has to
// normalise it. A version that fails the check stays as it was.
UpdateManifest acceptedForm(UpdateManifest manifest) {
    if (const auto version = safeVersionText(manifest.version))
        manifest.version = *version;
    return manifest;
}

} // namespace nokto
