#pragma once
// The fields of a form request, as the Tambola endpoints take them: URL-encoded in the
// query or the body, or a multipart/form-data body.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/store/store.h"

namespace arcade::services {

class Form {
public:
    // Fields of the query and of a URL-encoded or multipart body (any other body type is
    // not read). A multipart body that does not parse is refused.
    static Result<Form> parse(std::string_view query, std::string_view contentType,
                              std::string_view body);

    // A field that is absent reads as empty; one given twice is refused.
    Result<std::string> text(const std::string& name, size_t maxBytes) const;
    // A decimal integer within [lowest, highest], nothing else around it.
    Result<int64_t> integer(const std::string& name, int64_t lowest, int64_t highest) const;

    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace arcade::services
