// A server's config file: one setting a line, `name = value`, where `name` is a command-line
// flag without its dashes (`max-connections = 5000`), `#` starts a comment, and a flag that
// takes no value is set with `true` (`false` leaves it out). The settings become flags placed
// before the command line's own, so a flag given on the command line wins.
#pragma once

#include <string>
#include <vector>

namespace relay::ops {

struct ConfigFile {
    std::vector<std::string> flags;  // as on a command line: "--name", "value", ...
    std::string error;               // empty when the file was read and understood
};

// `switches` are the flags that take no value.
ConfigFile readConfig(const std::string& path, const std::vector<std::string>& switches = {});

// The command line with the config file's flags before its own: `--config PATH` (taken out)
// names the file. `error` tells a file that cannot be used.
std::vector<std::string> withConfig(int argc, char** argv, const std::vector<std::string>& switches,
                                    std::string& path, std::string& error);

}  // namespace relay::ops
