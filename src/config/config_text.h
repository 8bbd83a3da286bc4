// The narrow texts of the data block as wide text. Older blocks hold them in
// the ANSI code page of the packing machine, widened byte by byte as always;
// a block with key utf8_texts holds them as UTF-8, decoded exactly.
#pragma once
#include <cstddef>
#include <string>

#include "base/config_store.h"

bool configTextsAreUtf8();
std::wstring decodeConfigText(const std::string& bytes);
// getConfigStringW that reads a marked block's UTF-8; cut to bufferChars - 1.
std::wstring getConfigTextW(int id, size_t bufferChars = kConfigBufferBytes);
// The application's name for its dialogs: app_name, or without one (the
// packer always writes one) the executable's file name without ".exe".
std::wstring applicationNameW();
