#include "platform/x11/gsettings.h"

#include <gio/gio.h>

namespace dowsel::platform::x11 {

std::optional<std::string> gsettingsString(const std::string& schemaId, const std::string& key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not ours; none without any schema
  if (source == nullptr) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE);
  if (schema == nullptr) return std::nullopt;
  std::optional<std::string> value;
  // GSettings aborts on a relocatable schema without a path, a missing key, or a key of another type.
  if (g_settings_schema_get_path(schema) != nullptr && g_settings_schema_has_key(schema, key.c_str())) {
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key.c_str());
    if (g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_STRING)) {
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      gchar* text = g_settings_get_string(settings, key.c_str());
      value = text;
      g_free(text);
      g_object_unref(settings);
    }
    g_settings_schema_key_unref(schemaKey);
  }
  g_settings_schema_unref(schema);
  return value;
}

}  // namespace dowsel::platform::x11
