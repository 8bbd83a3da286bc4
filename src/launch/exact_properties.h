// System properties whose values the ANSI code page cannot hold travel to
// the product runtime in one launcher property of plain ASCII, which the
// runtime decodes and sets with System.setProperty before the application's
// main (com.pluma.runtime.ExactProperties). No system calls.
#pragma once
#include <string>

constexpr char kExactPropertiesOption[] = "-Dpluma.exactProperties=";

// Appends the "name=value" of a "-Dname=value" option (UTF-8) to the list,
// ";" between entries, with every byte outside printable ASCII, "%", ";"
// and every "=" but the one after the name written as "%XX", so that the
// text is the same in every code page. False, and nothing appended, for
// anything but a "-D" option with a name.
bool appendExactProperty(std::string& list, const std::string& utf8Option);
// Removes the entries of the option's property from the list: a later
// plain "-D" of the same name wins over them, as the last "-D" of a name
// wins in the JVM. True when one was removed.
bool dropExactProperty(std::string& list, const std::string& utf8Option);
