// Files below tests/fixtures, compiled into the test programs so that a test
// needs no path to the sources at run time.
#pragma once
#include <string>
#include <vector>

// The file's text by its path below tests/fixtures ("/" between folders); empty when missing.
std::string fixtureText(const std::string& name);
// The paths of the files in one folder below tests/fixtures, sorted.
std::vector<std::string> fixtureFiles(const std::string& folder);

// One case of a table file: tab-separated fields; "#" lines and empty lines are skipped.
std::vector<std::vector<std::string>> fixtureTable(const std::string& name);
// A field with each "\xHH" as the byte HH (the tables' way to hold tabs and line ends).
std::string fixtureBytes(const std::string& field);
