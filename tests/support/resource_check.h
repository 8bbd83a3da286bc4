// Reads a packed executable's resources the way Windows programs do (the
// module loaded as a data file, FindResource, the version functions) and
// compares them with the files they were made from. Each check returns an
// empty text when everything matches, else what differs.
// Nothing here uses user32: under Wine a test process that does keeps the
// desktop process alive, and that process holds the output pipes of the
// launchers the test started (packed_probe does the user32 checks).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// RT_RCDATA 10000 holds exactly these bytes.
std::string checkSplashResource(const std::wstring& exe, const std::vector<uint8_t>& image);
// The first icon group lists every image of the .ico file and each RT_ICON
// holds that image's bytes.
std::string checkIconResource(const std::wstring& exe, const std::vector<uint8_t>& ico);
// The fixed file and product versions ("1.2.3.4") and these strings of the
// US English / UTF-16 string table, as GetFileVersionInfo and VerQueryValue see them.
std::string checkVersionResource(const std::wstring& exe, const std::string& fileVersion,
                                 const std::string& productVersion,
                                 const std::map<std::string, std::string>& strings);
// Manifest 1 contains every one of these texts.
std::string checkManifestResource(const std::wstring& exe, const std::vector<std::string>& texts);
