#include "backends/linux/DesktopSettings.h"

#include "common/SharedLibrary.h"

#include <gio/gio.h>

namespace nokto {

namespace {

// GSettings' functions, found through GIO (which links GObject and GLib).
struct GSettingsLibrary {
    decltype(&::g_settings_schema_source_get_default) defaultSource = nullptr;
    decltype(&::g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&::g_settings_schema_has_key) hasKey = nullptr;
    decltype(&::g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&::g_settings_new_full) settingsNew = nullptr;
    decltype(&::g_settings_get_user_value) userValue = nullptr;
    decltype(&::g_variant_is_of_type) variantIsOfType = nullptr;
    decltype(&::g_variant_get_string) variantString = nullptr;
    decltype(&::g_variant_unref) variantUnref = nullptr;
    decltype(&::g_settings_set_boolean) setBoolean = nullptr;
    decltype(&::g_settings_sync) sync = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
};

bool bindAll(SharedLibrary& library, GSettingsLibrary& f) {
    return library.bind(f.defaultSource, "g_settings_schema_source_get_default") &&
           library.bind(f.lookup, "g_settings_schema_source_lookup") &&
           library.bind(f.hasKey, "g_settings_schema_has_key") && library.bind(f.schemaUnref, "g_settings_schema_unref") &&
           library.bind(f.settingsNew, "g_settings_new_full") && library.bind(f.userValue, "g_settings_get_user_value") &&
           library.bind(f.variantIsOfType, "g_variant_is_of_type") &&
           library.bind(f.variantString, "g_variant_get_string") && library.bind(f.variantUnref, "g_variant_unref") &&
           library.bind(f.setBoolean, "g_settings_set_boolean") && library.bind(f.sync, "g_settings_sync") &&
           library.bind(f.objectUnref, "g_object_unref");
}

const GSettingsLibrary* gsettings() {
    return openForProcess<GSettingsLibrary>("libgio-2.0.so.0", "desktop's settings library", bindAll);
}

// The settings object of `schema` when it holds `key`; null otherwise. Creating one for a schema that is
// not installed would end the process, so the schema is looked up first.
GSettings* settingsWithKey(const GSettingsLibrary& g, const char* schema, const char* key) {
    GSettingsSchemaSource* source = g.defaultSource();
    if (!source)
        return nullptr;
    GSettingsSchema* found = g.lookup(source, schema, TRUE);
    if (!found)
        return nullptr;
    GSettings* settings = g.hasKey(found, key) ? g.settingsNew(found, nullptr, nullptr) : nullptr;
    g.schemaUnref(found);
    return settings;
}

} // namespace

std::optional<std::string> DesktopSettings::readSetText(const char* schema, const char* key) {
    const GSettingsLibrary* g = gsettings();
    if (!g)
        return std::nullopt;
    GSettings* settings = settingsWithKey(*g, schema, key);
    if (!settings)
        return std::nullopt;
    GVariant* value = g->userValue(settings, key);
    std::optional<std::string> text;
    if (value && g->variantIsOfType(value, G_VARIANT_TYPE_STRING))
        text = g->variantString(value, nullptr);
    if (value)
        g->variantUnref(value);
    g->objectUnref(settings);
    return text;
}

DesktopSettings::Write DesktopSettings::writeBoolean(const char* schema, const char* key, bool value) {
    const GSettingsLibrary* g = gsettings();
    if (!g)
        return Write::failed;
    GSettings* settings = settingsWithKey(*g, schema, key);
    if (!settings)
        return Write::notInstalled;
    const bool written = g->setBoolean(settings, key, value ? TRUE : FALSE);
    g->sync();
    g->objectUnref(settings);
    return written ? Write::written : Write::failed;
}

} // namespace nokto
