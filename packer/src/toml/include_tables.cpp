// [[include]]: files carried after the data block.
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

bool readIncludes(const toml::node& node, const std::string& baseDir,
                  std::vector<IncludedFile>& out, std::string& error) {
    const toml::array* array = tableArray(node, "include", error);
    if (!array) return false;
    for (const toml::node& element : *array) {
        std::string source, name;
        if (!stringFields(element, "include", {{"source", &source}, {"name", &name}}, error))
            return false;
        if (!detail::checkIncludedName(name, error)) {
            error = where(element) + error;
            return false;
        }
        for (const auto& f : out) {
            if (f.name == name) {
                error = where(element) + "included file name '" + name + "' is used twice";
                return false;
            }
        }
        IncludedFile file{name, {}};
        if (!readFile(detail::joinPath(baseDir, source), file.content, error)) {
            error = where(element) + "include '" + name + "': " + error;
            return false;
        }
        out.push_back(std::move(file));
    }
    return true;
}

}  // namespace plmpack::toml_detail
