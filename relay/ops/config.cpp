/*
 * Turns a config file into command-line flags and puts them between the program name and the
 * command line's own arguments. withConfig() takes out `--config`, and readConfig() parses the
 * file it names line by line. Reading stops at the first bad line, with the file and line number
 * in `error`; flags from earlier lines are still returned, so callers must check `error` first.
 */
#include "relay/ops/config.h"

#include <algorithm>
#include <fstream>

namespace relay::ops {
namespace {

// Stripping "\r" lets files with Windows line ends work. A blank text returns early, as there is
// no first character to cut from.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

ConfigFile readConfig(const std::string& path, const std::vector<std::string>& switches) {
    ConfigFile config;
    std::ifstream in(path);
    if (!in) {
        config.error = "cannot read the config file " + path;
        return config;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The first '#' ends the setting wherever it stands, so a value cannot contain one.
        const std::string setting = trimmed(line.substr(0, line.find('#')));
        if (setting.empty()) continue;
        // Splits at the first '=', so a value may hold more of them: `a = b=c` gives "b=c".
        const size_t equals = setting.find('=');
        const std::string name = trimmed(setting.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : trimmed(setting.substr(equals + 1));
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // `config` is refused, so one config file cannot name another.
        if (equals == std::string::npos || !isName(name) || name == "config") {
            config.error = where + "expected `name = value` with a flag's name";
            return config;
        }
        if (std::find(switches.begin(), switches.end(), name) == switches.end()) {
            config.flags.insert(config.flags.end(), {"--" + name, value});
        } else if (value == "true") {
            config.flags.push_back("--" + name);
        } else if (value != "false") {
            config.error = where + name + " is true or false";
            return config;
        }
    }
    return config;
}

std::vector<std::string> withConfig(int argc, char** argv, const std::vector<std::string>& switches,
                                    std::string& path, std::string& error) {
    std::vector<std::string> own;
    for (int i = 1; i < argc; ++i) {
        // A `--config` with nothing after it stays among the arguments. If it is given twice, the
        // last path wins; if not at all, a path the caller had set is read.
        if (std::string(argv[i]) == "--config" && i + 1 < argc) {
            path = argv[++i];
        } else {
            own.emplace_back(argv[i]);
        }
    }
    std::vector<std::string> all = {argc > 0 ? argv[0] : "server"};
    if (!path.empty()) {
        ConfigFile config = readConfig(path, switches);
        error = config.error;
        all.insert(all.end(), config.flags.begin(), config.flags.end());
    }
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

}  // namespace relay::ops
