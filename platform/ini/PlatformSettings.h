#pragma once
// The platform layer's own settings (device paths, back ends and the like):
// the file "platform.ini" beside the program's "config.ini", with
// environment variables over it. The variable for section S and key K is
// QEL_S_K with S and K in upper case and every character other than a
// letter or digit written as '_' (section "serial", key "COM1" reads
// QEL_SERIAL_COM1). config.ini itself is never read or written here.

#include <stdint.h>

#include <string>

namespace platform::ini {

// The folder that holds platform.ini (either separator; null or empty: the
// current folder). The program sets it where it puts config.ini.
void setPlatformSettingsFolder(const char* folder);
// The path of platform.ini as set.
std::string platformSettingsPath();
// The name of the environment variable that overrides section/key.
std::string platformSettingVariable(const char* section, const char* key);

// The variable when it is set and not empty, else the file's value when it
// is not empty, else the default.
std::string platformSetting(const char* section, const char* key, const char* def);
// The same, read as a decimal integer (leading digits only); the default
// when the text holds no number.
int32_t platformSettingInt(const char* section, const char* key, int32_t def);
// "on"/"true" and "off"/"false" in any letter case; any other text as a
// decimal number, true when not 0.
bool platformSettingBool(const char* section, const char* key, bool def);

}  // namespace platform::ini
