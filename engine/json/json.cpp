/*
 * Turns JSON text into read-only nodes and moves record fields in and out of JSON trees, on top of
 * nlohmann::json. parse() refuses text that nests too deeply, builds one document under a shared
 * pointer and returns its root; nodes looked up from there point into the same document. The
 * reader and the writer implement the Fields cursor as a stack of value pointers: entering a
 * member or element pushes, leave() pops, and the back is the current value.
 */
#include "engine/json/json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::json {

using Value = nlohmann::json;
// Written records keep their declaration order, as people reading logs and peers expect.
using OrderedValue = nlohmann::ordered_json;

class NodeAccess {
public:
    static Node make(std::shared_ptr<const Value> document, const Value* value) {
        Node node;
        node.document_ = std::move(document);
        node.value_ = value;
        return node;
    }
    static const Value* value(const Node& node) { return node.value_; }
    static Node child(const Node& parent, const Value* value) {
        return make(parent.document_, value);
    }
};

namespace {

// Printing and destroying recurse per level; no record of ours nests beyond a handful, and
// this bound keeps hostile text far from the end of the stack.
constexpr int maxDepth = 256;

// Counts open brackets in the raw text, outside strings, before the parser sees it. Depth 256
// passes and one more bracket fails. Bracket kinds are not matched here; text such as [} goes on
// to the parser, which rejects it.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so in "a\"[" the inner
            // quote does not end the string and the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// "[json.exception.parse_error.101] parse error at line 1 ..." -> "parse error at line 1 ..."
std::string withoutExceptionTag(std::string_view what) {
    std::size_t end = what.find("] ");
    if (!what.starts_with('[') || end == std::string_view::npos) return std::string(what);
    return std::string(what.substr(end + 2));
}

// Invalid UTF-8 comes out as the replacement character; the library's default handler would throw.
// An indent of -1 gives a single line.
template <class AnyValue>
std::string dump(const AnyValue& value, int indent) {
    return value.dump(indent, ' ', false, AnyValue::error_handler_t::replace);
}

template <class T>
bool readInteger(const Value& value, T& out) {
    // Tested first because is_number_integer() is true for unsigned values too. The library stores
    // parsed non-negative integers as unsigned, so 3000000000 arrives here: it fits uint32 and is
    // refused for int32.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (!std::in_range<T>(number)) return false;
        out = static_cast<T>(number);
        return true;
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (!std::in_range<T>(number)) return false;
        out = static_cast<T>(number);
        return true;
    }
    if (value.is_number_float()) {
        // Upper bound max + 1 is exact in a double for every integer type we read.
        double number = value.get<double>();
        // Whole floats count as integers: 1e3 is stored as a double and reads as 1000, while 2.5
        // is refused.
        bool whole = std::trunc(number) == number;
        // Checked before the cast, which is undefined for a value that does not fit. For int32,
        // 2147483647.0 passes and 2147483648.0 does not.
        bool inRange = number >= static_cast<double>(std::numeric_limits<T>::min()) &&
                       number < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        if (!whole || !inRange) return false;
        out = static_cast<T>(number);
        return true;
    }
    return false;
}

template <class T>
void readReal(const Value& value, T& out) {
    if (!value.is_number()) return;
    double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<T>::max()) return;
    out = static_cast<T>(number);
}

// Leaves alone what does not fit: a scalar() assigns only when the current value has the right
// kind and range, so the record's defaults survive. The path holds bare pointers, so a node of the
// document must outlive the reader.
class RecordReader final : public Fields {
public:
    // A missing node reads as a JSON null, which matches no kind, so top() has a value to return
    // and the record keeps its defaults.
    explicit RecordReader(const Value* root) { path_.push_back(root ? root : &absent_); }

protected:
    // Push only when returning true: Fields calls leave() for entered members alone, and an extra
    // entry would shift every later lookup.
    bool enterMember(std::string_view name) override {
        const Value& object = top();
        if (!object.is_object()) return false;
        auto member = object.find(name);
        if (member == object.end()) return false;
        path_.push_back(&*member);
        return true;
    }
    void enterElement(std::size_t index) override { path_.push_back(&top()[index]); }
    void leave() override { path_.pop_back(); }
    bool enterObject() override { return top().is_object(); }
    bool enterArray(std::size_t& size) override {
        if (!top().is_array()) return false;
        size = top().size();
        return true;
    }

    void scalar(bool& value) override {
        if (top().is_boolean()) value = top().get<bool>();
    }
    void scalar(std::int32_t& value) override { readInteger(top(), value); }
    void scalar(std::uint32_t& value) override { readInteger(top(), value); }
    void scalar(std::int64_t& value) override { readInteger(top(), value); }
    void scalar(float& value) override { readReal(top(), value); }
    void scalar(double& value) override { readReal(top(), value); }
    void scalar(std::string& value) override {
        if (top().is_string()) value = top().get_ref<const std::string&>();
    }

private:
    const Value& top() const { return *path_.back(); }

    inline static const Value absent_;
    std::vector<const Value*> path_;
};

// The shortest decimal that reads back as the same float, so 0.1f is written as 0.1 and not
// as the double nearest to it. Reading rounds that decimal twice (to double, then to float);
// where that could land on the neighbouring float, the exact value is written instead.
double shortestDecimal(float value) {
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    std::from_chars(text, written.ptr, result);
    // For 0.1f the text is 0.1 and casts back to the same float, so the double 0.1 is returned.
    // NaN equals nothing and comes back as itself.
    return static_cast<float>(result) == value ? result : value;
}

// Builds the tree that finish() prints, so visit() comes first. Appending can move earlier
// siblings in memory, but a child is added only while its parent is on top, when no pointer to a
// sibling is left on the path.
class RecordWriter final : public detail::Writer {
public:
    std::string finish(Layout layout) override {
        return dump(root_, layout == Layout::indented ? 2 : -1);
    }

protected:
    bool enterMember(std::string_view name) override {
        path_.push_back(&top()[std::string(name)]);
        return true;
    }
    // The index is not needed: Fields::visit goes from 0 upwards, so appending lands on the same
    // position.
    void enterElement(std::size_t) override {
        OrderedValue& array = top();
        array.push_back(nullptr);
        path_.push_back(&array.back());
    }
    void leave() override { path_.pop_back(); }
    bool enterObject() override {
        // Set before the fields are visited, so a record without fields prints as {} and not as
        // null.
        top() = OrderedValue::object();
        return true;
    }
    bool enterArray(std::size_t& size) override {
        top() = OrderedValue::array();
        top().get_ref<OrderedValue::array_t&>().reserve(size);
        return true;
    }

    void scalar(bool& value) override { top() = value; }
    void scalar(std::int32_t& value) override { top() = value; }
    void scalar(std::uint32_t& value) override { top() = value; }
    void scalar(std::int64_t& value) override { top() = value; }
    void scalar(float& value) override { top() = shortestDecimal(value); }
    // NaN and infinity print as null, which the reader then skips.
    void scalar(double& value) override { top() = value; }
    void scalar(std::string& value) override { top() = value; }

private:
    OrderedValue& top() { return *path_.back(); }

    OrderedValue root_;
    std::vector<OrderedValue*> path_{&root_};
};

}  // namespace

Kind Node::kind() const {
    if (!value_) return Kind::missing;
    switch (value_->type()) {
        case Value::value_t::null:
            return Kind::null;
        case Value::value_t::boolean:
            return Kind::boolean;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return Kind::number;
        case Value::value_t::string:
            return Kind::string;
        case Value::value_t::array:
            return Kind::array;
        case Value::value_t::object:
            return Kind::object;
        default:
            return Kind::missing;  // binary and discarded values never come from text
    }
}

bool Node::has(std::string_view key) const {
    return value_ && value_->is_object() && value_->contains(key);
}

Node Node::operator[](std::string_view key) const {
    if (!value_ || !value_->is_object()) return {};
    auto member = value_->find(key);
    if (member == value_->end()) return {};
    return NodeAccess::child(*this, &*member);
}

Node Node::element(std::size_t index) const {
    if (!value_ || !value_->is_array() || index >= value_->size()) return {};
    return NodeAccess::child(*this, &(*value_)[index]);
}

// The kind is tested because the library's size() gives 1 for a string, number or boolean.
std::size_t Node::size() const {
    return value_ && (value_->is_array() || value_->is_object()) ? value_->size() : 0;
}

std::string Node::printed() const {
    return value_ ? dump(*value_, -1) : std::string();
}

std::string Node::pretty() const {
    return value_ ? dump(*value_, 2) : std::string();
}

std::string Node::text() const {
    return value_ && value_->is_string() ? value_->get_ref<const std::string&>() : std::string();
}

Parsed<Node> parse(std::string_view text) {
    if (nestsTooDeep(text)) {
        return {{}, "JSON nests deeper than " + std::to_string(maxDepth) + " levels"};
    }
    try {
        auto document = std::make_shared<const Value>(Value::parse(text));
        // Taken before the move below, as the order in which call arguments are evaluated is not
        // fixed.
        const Value* root = document.get();
        return {NodeAccess::make(std::move(document), root), {}};
    } catch (const Value::exception& e) {
        // Value::exception also covers a number too large for a double, such as 1e999, so that is
        // reported like bad syntax.
        return {{}, withoutExceptionTag(e.what())};
    }
}

namespace detail {

std::unique_ptr<Fields> reader(const Node& node) {
    return std::make_unique<RecordReader>(NodeAccess::value(node));
}

std::unique_ptr<Writer> writer() {
    return std::make_unique<RecordWriter>();
}

}  // namespace detail

}  // namespace engine::json
