// The update manifest comes from the network. Its parser must take any bytes; what it accepts must encode
// and decode back to itself; and an accepted update must carry a version that is safe to name a file, a
// digest of 64 hexadecimal digits, a size within the cap and a download address on an allowed host.
#include "install/UpdateManifest.h"
#include "install/UpdateUrlRule.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

const std::set<std::string> allowedHosts{"updates.nokto.invalid"};

void checkSafeVersion(const std::string& version) {
    require(!version.empty());
    require(version.find('/') == std::string::npos && version.find('\\') == std::string::npos);
    require(version.find("..") == std::string::npos);
    for (const unsigned char ch : version)
        require(!std::iscntrl(ch));
}

void checkAccepted(const nokto::UpdateManifest& manifest) {
    const auto version = nokto::safeVersionText(manifest.version);
    require(version.has_value());
    checkSafeVersion(*version);
    require(manifest.build >= 1);
    const auto digest = nokto::normalisedDigest(manifest.sha256);
    require(digest && digest->size() == 64);
    for (const char ch : *digest)
        require(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'a' && ch <= 'f'));
    require(!manifest.bytes || (*manifest.bytes >= 1 && *manifest.bytes <= nokto::maxUpdateBytes));
    require(nokto::passesUpdateURLRule(manifest.url, allowedHosts));
    require(nokto::acceptedForm(manifest).version == *version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto version = nokto::safeVersionText(body))
        checkSafeVersion(*version);
    const auto manifest = nokto::decodeManifest(body);
    if (!manifest)
        return 0;
    const auto again = nokto::decodeManifest(nokto::encodeManifest(*manifest));
    require(again && *again == *manifest);
    nokto::validatedUpdateURL(manifest->url, allowedHosts);
    if (nokto::isAcceptableUpdate(*manifest, "0.1.0", 1, allowedHosts))
        checkAccepted(*manifest);
    return 0;
}
