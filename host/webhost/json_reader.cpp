// See json_reader.h. nlohmann's own document builder for its event reader is
// an internal class whose shape changes between releases; this one uses only
// the public event interface (json_sax), which has stayed the same.
#include "json_reader.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qm {
namespace {

// Builds the document from the reader's events with a stack of the
// containers still open. A pointer on the stack stays valid: a container's
// elements move only when a sibling is added, and that happens only after
// the element has been closed and left the stack.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit DocumentBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() override { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) override { return add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) override { return add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override {
        return add(Json(value)) != nullptr;
    }
    bool string(string_t& value) override { return add(Json(std::move(value))) != nullptr; }
    // JSON text has no binary values; only the binary formats send this.
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        reason_ = error.what();
        return false;
    }

    bool too_deep() const { return too_deep_; }
    std::string& reason() { return reason_; }
    Json& document() { return document_; }

  private:
    Json* add(Json&& value) {
        if (open_.empty()) {
            document_ = std::move(value);
            return &document_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& member = parent[std::move(key_)];
        member = std::move(value);
        return &member;
    }
    bool open(Json&& container) {
        if (open_.size() >= max_depth_) {
            too_deep_ = true;
            return false;
        }
        open_.push_back(add(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    std::vector<Json*> open_;
    std::string key_;
    Json document_;
    bool too_deep_ = false;
    std::string reason_;
};

}  // namespace

std::variant<Json, JsonRefusal> read_json(std::string_view text, int max_depth) {
    using Result = std::variant<Json, JsonRefusal>;
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return Result(std::in_place_index<1>,
                      JsonRefusal{false, "a NUL byte at byte " + std::to_string(nul + 1)});
    }
    DocumentBuilder builder(max_depth > 0 ? static_cast<std::size_t>(max_depth) : 0);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) {
        return Result(std::in_place_index<0>, std::move(builder.document()));
    }
    if (builder.too_deep()) return Result(std::in_place_index<1>, JsonRefusal{true, {}});
    return Result(std::in_place_index<1>, JsonRefusal{false, std::move(builder.reason())});
}

}  // namespace qm
