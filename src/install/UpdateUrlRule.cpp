/*
 * Decides which addresses the updater may contact. A candidate is parsed through CurlLibrary, then
 * its scheme, credentials, port and host are tested in turn, and the first failed test ends with
 * no result. What comes back is the address as the parser writes it out, so a caller requests the
 * form that was tested.
 */
#include "install/UpdateUrlRule.h"

#include "common/CurlLibrary.h"
#include "install/UpdateBuildSettings.h"
#include "install/UpdateManifest.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace nokto {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct UrlPart {
    std::string text;
    bool present = false;
};

UrlPart part(const CurlLibrary& lib, CURLU* url, CURLUPart which) {
    char* value = nullptr;
    UrlPart result;
    if (lib.urlGet(url, which, &value, 0) == CURLUE_OK && value) {
        result.text = value;
        result.present = true;
    }
    lib.free(value);
    return result;
}

} // namespace

const std::set<std::string>& allowedUpdateHosts() {
    static const std::set<std::string> hosts{lowerCase(UpdateBuildSettings::updateHost()),
                                             "www." + lowerCase(UpdateBuildSettings::updateHost())};
    return hosts;
}

std::string manifestURL() { return std::string("https://") + UpdateBuildSettings::updateHost() + "/version.json"; }
std::string installPageURL() { return std::string("https://") + UpdateBuildSettings::updateHost() + "/install.html"; }

std::optional<std::string> validatedUpdateURL(std::string_view text, const std::set<std::string>& allowedHosts) {
    const std::string trimmed = trimmedText(text);
    if (trimmed.empty())
        return std::nullopt;
    // Without the parser no address can be shown to be safe, so none passes.
    const std::shared_ptr<const CurlLibrary> lib = CurlLibrary::open();
    if (!lib)
        return std::nullopt;
    // Declared after lib, so the handle is released while the library is still held.
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(lib->url(), lib->urlCleanup);
    // The flag lets the parser take schemes this libcurl cannot transfer, which leaves the
    // decision to the https test below.
    if (!url || lib->urlSet(url.get(), CURLUPART_URL, trimmed.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    const UrlPart scheme = part(*lib, url.get(), CURLUPART_SCHEME);
    if (!scheme.present || lowerCase(scheme.text) != "https")
        return std::nullopt;
    if (part(*lib, url.get(), CURLUPART_USER).present || part(*lib, url.get(), CURLUPART_PASSWORD).present)
        return std::nullopt;
    const UrlPart port = part(*lib, url.get(), CURLUPART_PORT);
    if (port.present && port.text != "443")
        return std::nullopt;
    const UrlPart host = part(*lib, url.get(), CURLUPART_HOST);
    // The whole host must match an entry, so a subdomain passes only if it is listed itself.
    // Lower-casing is needed because the set's lookup is case-sensitive.
    if (!host.present || !allowedHosts.count(lowerCase(host.text)))
        return std::nullopt;
    const UrlPart whole = part(*lib, url.get(), CURLUPART_URL);
    if (!whole.present)
        return std::nullopt;
    return whole.text;
}

bool passesUpdateURLRule(std::string_view text, const std::set<std::string>& allowedHosts) {
    return validatedUpdateURL(text, allowedHosts).has_value();
}

} // namespace nokto
