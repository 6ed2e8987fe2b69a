#include "tools/atlastool/bounded_json.h"

#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"
#include "atlimage/platform/stream.h"

#include <unordered_set>

namespace atlastool {
namespace {

using Json = nlohmann::json;

constexpr std::size_t longest_parse_message = 200;

std::string too_large(const std::string& file, std::uint64_t bytes) {
    return file + ": " + std::to_string(bytes) + " bytes, more than the " + std::to_string(max_json_bytes) +
           " a JSON file may have";
}

// Builds the tree as nlohmann's own reader does, watching every event on the way: it
// bounds the depth and the values as they come, refuses a key given twice in one
// object, and notes the keys of the chosen member in order. (The parser's callback form
// would do the same, but looks through an object's members at the end of each member
// that is an object itself: n squared for the frames of an atlas.)
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    BoundedBuilder(Json& document, const std::string& file, std::string_view ordered_member,
                   std::vector<std::string>& member_keys)
        : Base(document), file_(file), ordered_member_(ordered_member), member_keys_(member_keys) {}

    bool null() { return count() && Base::null(); }
    bool boolean(bool v) { return count() && Base::boolean(v); }
    bool number_integer(Json::number_integer_t v) { return count() && Base::number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return count() && Base::number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) { return count() && Base::number_float(v, s); }
    bool string(std::string& v) { return count() && Base::string(v); }
    bool binary(Json::binary_t& v) { return count() && Base::binary(v); }
    bool start_object(std::size_t n) {
        open();
        if (keys_.size() <= depth_) keys_.resize(depth_ + 1);
        keys_[depth_].clear();
        return Base::start_object(n);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        open();
        return Base::start_array(n);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool key(std::string& key) {
        if (!keys_[depth_].insert(key).second)
            throw ToolError(file_ + ": " + where() + "the key " + atlas::format::quoted(key) +
                            " is given twice in one object");
        if (path_.size() <= depth_) path_.resize(depth_ + 1);
        path_[depth_] = key;
        if (depth_ == 2 && !ordered_member_.empty() && path_[1] == ordered_member_) member_keys_.push_back(key);
        return Base::key(key);
    }

private:
    bool count() {
        if (++values_ > max_json_values)
            throw ToolError(file_ + ": more than " + std::to_string(max_json_values) + " JSON values");
        return true;
    }
    void open() {
        count();
        if (++depth_ > static_cast<std::size_t>(max_json_depth))
            throw ToolError(file_ + ": nested more than " + std::to_string(max_json_depth) + " levels deep");
    }
    // "a"."b": for a key inside the value of "a" at the top and "b" below it.
    std::string where() const {
        std::string path;
        for (std::size_t d = 1; d < depth_ && d < path_.size(); ++d)
            path += (path.empty() ? "" : ".") + atlas::format::quoted(path_[d]);
        return path.empty() ? std::string() : path + ": ";
    }

    const std::string& file_;
    std::string_view ordered_member_;
    std::vector<std::string>& member_keys_;
    std::int64_t values_ = 0;
    std::size_t depth_ = 0;  // containers open
    std::vector<std::unordered_set<std::string>> keys_;  // of the object open at each depth
    std::vector<std::string> path_;                       // the last key at each depth
};

}  // namespace

BoundedJson parse_bounded_json(std::string_view text, const std::string& file, std::string_view ordered_member) {
    if (text.size() > max_json_bytes) throw ToolError(too_large(file, text.size()));
    BoundedJson result;
    BoundedBuilder builder(result.root, file, ordered_member, result.member_keys);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& error) {
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 3: ..."
        if (const auto close = message.find("] "); message.starts_with("[json.") && close != std::string::npos)
            message = message.substr(close + 2);
        if (message.size() > longest_parse_message) message = message.substr(0, longest_parse_message) + "...";
        throw ToolError(file + ": not valid JSON: " + atlas::format::escaped(message));
    }
    return result;
}

std::string read_json_file(const std::string& path) {
    gfx::Error why;
    const auto stream = gfx::open_stream(path, &why);
    if (!stream) throw ToolError(why.message());
    if (stream->size() > static_cast<std::int64_t>(max_json_bytes))
        throw ToolError(too_large(path, static_cast<std::uint64_t>(stream->size())));
    const std::vector<unsigned char> bytes = stream->read_all();
    return {bytes.begin(), bytes.end()};
}

}  // namespace atlastool
