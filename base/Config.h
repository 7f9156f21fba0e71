#pragma once

#include <string>

#include "base/ConfigKeys.h"

// INI access for files named relative to the program directory. Every call reads the file again,
// so an edit takes effect at the next use of a key without a restart.

// The value, or `defaultValue` without its trailing spaces when the file, section or key is
// missing; at most 259 bytes (a longer value is cut, never inside a UTF-8 character).
std::string ReadConfigString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& defaultValue);

// Leading decimal digits of the value, a sign allowed; text that is no number reads as 0, an
// absent or empty value as `defaultValue`.
int ReadConfigInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);

// Stores the value, creating the file and the section when needed (not the directory). Failures
// are silent: the next read sees the old value.
void WriteConfigString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);
void WriteConfigInt(const std::string& file, const std::string& section, const std::string& key, int value);

// The same for the keys of ConfigKeys.h.
std::string ReadConfigString(const ConfigString& entry);
int ReadConfigInt(const ConfigInt& entry);
void WriteConfigString(const ConfigString& entry, const std::string& value);
void WriteConfigInt(const ConfigInt& entry, int value);

// The value of an address key when it is an http:// or https:// address with a host and without
// blanks, else the entry's default: a link never leads to a file, a script or a half-typed value.
std::string ReadConfigUrl(const ConfigString& entry);

// The integer a value reads as: blanks, a sign, then the leading decimal digits, wrapping at 32
// bits; no digits read as 0 (exposed for its table test).
int ParseProfileInt(const std::string& value);
