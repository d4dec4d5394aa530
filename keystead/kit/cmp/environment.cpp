/*
 * Turns the "$"-terminated text of a CA into a CaEnvironment, one item at a time. parse cuts each
 * item at its first "=", and apply stores the keys it knows and passes the others to
 * applyToOtherType. The order of the items counts: "other_cnt" creates the entries that later
 * "otherN_" items fill.
 */
#include "keystead/kit/cmp/environment.h"

#include <charconv>

#include "keystead/kit/error.h"
#include "platform/code_page.h"

namespace keystead::kit::cmp {
namespace {

constexpr int kMostOtherTypes = 16;

// Text that does not begin with a number gives 0, as does one too big for an int. What follows the
// digits is ignored, so "2048 bits" gives 2048.
int numberOf(std::string_view text) {
    text = platform::trimmed(text);
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Entries count from one: after "other_cnt=2", "other2_alg_info=1024" sets the bits of
// otherTypes[1], while "other3_alg_info" matches nothing and is dropped without an error.
void applyToOtherType(CaEnvironment& environment, std::string_view key, std::string_view value) {
    int number = 0;
    for (CaEnvironment::OtherType& type : environment.otherTypes) {
        const std::string prefix = "other" + std::to_string(++number);
        if (key == prefix + "_gen_cert") {
            type.name = value;
        } else if (key == prefix + "_alg_name") {
            type.key.algorithm = value;
        } else if (key == prefix + "_alg_info") {
            type.key.bits = numberOf(value);
        }
    }
}

void apply(CaEnvironment& environment, std::string_view key, std::string_view value) {
    // "key_size", "post_method" and "ssn" count only ahead of the further certificate types.
    const bool early = environment.otherTypes.empty();
    if (key == "alg_name") {
        environment.key.algorithm = value;
    } else if (key == "alg_info" || (early && key == "key_size")) {
        environment.key.bits = numberOf(value);
    } else if (key == "gen_cert" || (early && key == "post_method")) {
        environment.certificates = value;
    } else if (key == "km_key_gen") {
        environment.caMakesKmKey = value == "ca";
    } else if (early && key == "ssn") {
        environment.idn = value;
    } else if (key == "other_cnt") {
        const int count = numberOf(value);
        // Checked ahead of the cast, which would turn a negative count into a huge size.
        require(count >= 0 && count <= kMostOtherTypes, "too many certificate types");
        environment.otherTypes.resize(static_cast<size_t>(count));
    } else {
        applyToOtherType(environment, key, value);
    }
}

}  // namespace

CaEnvironment CaEnvironment::parse(std::string_view text) {
    CaEnvironment environment;
    for (size_t end = text.find('$'); end != std::string_view::npos; end = text.find('$')) {
        const std::string_view item = text.substr(0, end);
        const size_t equals = item.find('=');
        require(equals != std::string_view::npos, "an item of the CA's environment has no value");
        apply(environment, item.substr(0, equals), item.substr(equals + 1));
        text.remove_prefix(end + 1);
    }
    return environment;
}

}  // namespace keystead::kit::cmp
