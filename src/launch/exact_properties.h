// System properties whose values the ANSI code page cannot hold travel to
// the product runtime in one launcher property of plain ASCII, which the
// runtime decodes and sets with System.setProperty before the application's
// main (com.pluma.runtime.ExactProperties). No system calls.
#pragma once
#include <string>

constexpr char kExactPropertiesOption[] = "-Dpluma.exactProperties=";

// "-Dname=value" (or "-Dname", an empty value): true with both parts.
bool splitPropertyOption(const std::wstring& option, std::wstring& name, std::wstring& value);
// Appends "name=value" to the option's list (";" between entries), the
// UTF-8 of each part with every byte outside printable ASCII and "%", "=",
// ";" written as "%XX", so that the text is the same in every code page.
void appendExactProperty(std::string& list, const std::string& utf8Name, const std::string& utf8Value);
