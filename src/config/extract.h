// Extraction of the files carried after the launcher data block into the
// launcher temporary directory.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "config/included_files.h"

// File position right after the last record processed; 0 until files were extracted.
extern uint32_t unextractedPosition;

// Writes every included file below launcherTempDir (created first when create
// is set); kExtractDone, or the code of the file that failed.
int extractIncludedFiles(bool create);
// Writes the records from the launcher file's position, one per name up to
// count, below launcherTempDir; records the position after the last one.
int extractRecords(HANDLE launcherFile, int count, const std::string& names);
// Reads one record at the launcher file's position and writes its content to path.
int extractIncludedFile(HANDLE launcherFile, const std::string& path);
// Copies length bytes from the source's position to the target.
int copyFileData(HANDLE source, HANDLE target, int64_t length, bool unscramble);
