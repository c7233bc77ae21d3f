// JSON for the engine and the games: parsed nodes, and records read and written by their fields.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::json {

// Outcome of reading JSON text. Malformed text never throws: `error` says what is wrong and
// `value` stays default.
template <class T>
struct Parsed {
    T value{};
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

enum class Kind { missing, null, boolean, number, string, array, object };
enum class Layout { compact, indented };

// A read-only view of one value of a parsed document; copies share the document, which lives
// as long as any node of it. Asking for an absent member or element gives a `missing` node,
// so lookups chain without checks: root["data"]["banner"]["url"].
class Node {
public:
    Node() = default;

    Kind kind() const;
    bool has(std::string_view key) const;
    Node operator[](std::string_view key) const;  // a member of an object
    Node element(std::size_t index) const;        // an element of an array
    std::size_t size() const;                     // elements or members; 0 for anything else

    // The value's compact JSON text: a string with its quotes and escapes, a number or a
    // boolean as itself. Empty for a missing node.
    std::string printed() const;
    std::string pretty() const;  // indented for logs
    std::string text() const;    // a string's content; empty for any other kind

private:
    friend class NodeAccess;
    std::shared_ptr<const nlohmann::json> document_;
    const nlohmann::json* value_ = nullptr;
};

Parsed<Node> parse(std::string_view text);

// The field list of a record, shared by reading and writing. A record type declares its
// fields in one free function found by argument-dependent lookup, one line per field:
//
//     void jsonFields(engine::json::Fields& f, gameDetail& r) {
//         f("id", r.id);
//         f("title", r.title);
//         f("tickets", r.tickets);  // std::vector of a record, a number or text
//     }
//
// Fields may be bool, the integer types int32/uint32/int64, float, double, std::string, an
// enum (as its integer), another record, or a std::vector of any of these.
//
// Reading rules: members are matched by exact name; extra members are ignored; a member that
// is missing, null, or of a kind the field cannot hold (text for a number, a fraction or an
// out-of-range number for an integer, a number for a boolean, a non-object for a record, a
// non-array for a list) leaves the field as the record's default initialiser set it. An array
// element of the wrong kind becomes a default element, so positions are kept.
class Fields {
public:
    virtual ~Fields() = default;

    template <class T>
    Fields& operator()(std::string_view name, T& field) {
        if (enterMember(name)) {
            visit(field);
            leave();
        }
        return *this;
    }

    // The value at the cursor: a whole record, list or scalar.
    template <class T>
    void visit(T& value);

protected:
    virtual bool enterMember(std::string_view name) = 0;
    virtual void enterElement(std::size_t index) = 0;
    virtual void leave() = 0;
    virtual bool enterObject() = 0;
    // Reading sets `size` to the array's length; writing takes it as the list's length.
    virtual bool enterArray(std::size_t& size) = 0;

    virtual void scalar(bool& value) = 0;
    virtual void scalar(std::int32_t& value) = 0;
    virtual void scalar(std::uint32_t& value) = 0;
    virtual void scalar(std::int64_t& value) = 0;
    virtual void scalar(float& value) = 0;
    virtual void scalar(double& value) = 0;
    virtual void scalar(std::string& value) = 0;
};

template <class T>
concept Record = requires(Fields& f, T& r) {
    jsonFields(f, r);
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

std::unique_ptr<Fields> reader(const Node& node);
// Writing visits the same field list; it reads the fields and never changes them.
class Writer : public Fields {
public:
    virtual std::string finish(Layout layout) = 0;
};
std::unique_ptr<Writer> writer();
}  // namespace detail

template <class T>
void Fields::visit(T& value) {
    if constexpr (std::is_enum_v<T>) {
        auto raw = static_cast<std::underlying_type_t<T>>(value);
        scalar(raw);
        value = static_cast<T>(raw);
    } else if constexpr (detail::IsVector<T>::value) {
        std::size_t size = value.size();
        if (!enterArray(size)) return;
        value.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            enterElement(i);
            visit(value[i]);
            leave();
        }
    } else if constexpr (Record<T>) {
        if (enterObject()) jsonFields(*this, value);
    } else {
        scalar(value);
    }
}

template <class R>
R readRecord(const Node& node) {
    R record{};
    detail::reader(node)->visit(record);
    return record;
}

// A record from JSON text; text that is not a JSON object is an error.
template <class R>
Parsed<R> parseRecord(std::string_view text) {
    Parsed<Node> root = parse(text);
    if (!root.ok()) return {R{}, std::move(root.error)};
    if (root.value.kind() != Kind::object) return {R{}, "expected a JSON object"};
    return {readRecord<R>(root.value), {}};
}

template <class R>
std::string writeRecord(const R& record, Layout layout = Layout::compact) {
    auto writer = detail::writer();
    writer->visit(const_cast<R&>(record));
    return writer->finish(layout);
}

}  // namespace engine::json
