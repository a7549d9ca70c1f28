#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nokto {

// What the update host offers: the release archive of one build.
struct UpdateManifest {
    std::string version;
    std::int64_t build = 0;
    std::string url;
    std::string sha256;
    std::optional<std::int64_t> bytes;
    std::optional<std::string> notes;

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

// The largest release archive the updater takes: 50 MiB.
inline constexpr std::int64_t maxUpdateBytes = 52'428'800;

// The manifest in a JSON body; none when a required key is missing, has the wrong type, or the body is not
// a JSON object. Null optional keys count as absent.
std::optional<UpdateManifest> decodeManifest(std::string_view body);
std::string encodeManifest(const UpdateManifest& manifest);

// White space and line breaks removed at both ends.
std::string trimmedText(std::string_view text);

// A version text that may name a file and reach log lines: trimmed, not empty, no "/", backslash, ".." or
// control character. None otherwise.
std::optional<std::string> safeVersionText(std::string_view version);

// 64 hexadecimal digits once trimmed and lower-cased; the normalised text, or none.
std::optional<std::string> normalisedDigest(std::string_view digest);

std::vector<std::int64_t> versionComponents(std::string_view version);

// Well formed and newer than the running build.
bool isAcceptableUpdate(const UpdateManifest& manifest, std::string_view currentVersion, std::int64_t currentBuild,
                        const std::set<std::string>& allowedHosts);

// The manifest as the updater keeps it once accepted: the version trimmed, so the names, log lines and the
// comparison with the new tree all use the one text.
UpdateManifest acceptedForm(UpdateManifest manifest);

} // namespace nokto
