// Any request through the Tambola server's form reading: never a crash, and every field it
// hands out keeps to the limits asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/form/form.h"

namespace {

using arcade::services::Form;

// The first byte picks the content type; the rest is the query, a newline, the body.
constexpr std::string_view kTypes[] = {
    "application/x-www-form-urlencoded",
    "multipart/form-data; boundary=b",
    "multipart/form-data; boundary=\"--x\"",
    "multipart/form-data",
    "text/plain",
};

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view type = kTypes[data[0] % std::size(kTypes)];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    const std::string_view query = rest.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    auto form = Form::parse(query, type, body);
    if (!form) {
        check(form.failure().code == 400);
        return 0;
    }
    for (const char* name : {"page", "game_id", "user_code", "category"}) {
        if (auto text = form->text(name, 64)) check(text->size() <= 64);
        if (auto number = form->integer(name, 1, 2147483647))
            check(*number >= 1 && *number <= 2147483647);
    }
    return 0;
}
