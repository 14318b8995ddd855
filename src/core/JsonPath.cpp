#include "core/JsonPath.h"

#include <algorithm>
#include <limits>

namespace vorlane {

bool JsonPath::Fail() {
    malformed_ = true;
    return false;
}

bool JsonPath::Next(JsonStep& step) {
    if (malformed_ || pos_ == text_.size()) {
        return false;
    }
    const bool first = pos_ == 0;
    const char c = text_[pos_];
    if (c == '[') {
        return ReadBracket(step);
    }
    if (first == (c == '.')) {
        return Fail(); // ".a" has no first name; "a[0]b" has a name glued to a bracket
    }
    if (!first) {
        ++pos_;
    }
    // A bare name: the first step without a dot, or any step after one. Names in the paths
    // Vorlane writes are identifiers; anything up to the next separator is taken as is.
    const std::size_t end = std::min(text_.find_first_of(".[", pos_), text_.size());
    if (end == pos_) {
        return Fail();
    }
    step.kind = JsonStep::Kind::Member;
    step.name = text_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
}

bool JsonPath::ReadBracket(JsonStep& step) {
    std::size_t i = pos_ + 1;
    if (i >= text_.size()) {
        return Fail();
    }
    const char open = text_[i];
    if (open == '\'' || open == '"') {
        const std::size_t close = text_.find(open, i + 1);
        if (close == std::string_view::npos || close + 1 >= text_.size() ||
            text_[close + 1] != ']') {
            return Fail();
        }
        step.kind = JsonStep::Kind::Member;
        step.name = text_.substr(i + 1, close - i - 1);
        pos_ = close + 2;
        return true;
    }
    std::size_t index = 0;
    const std::size_t digitsStart = i;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    for (; i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; ++i) {
        const auto digit = static_cast<std::size_t>(text_[i] - '0');
        index = index > (kMax - digit) / 10 ? kMax : index * 10 + digit;
    }
    if (i == digitsStart || i >= text_.size() || text_[i] != ']') {
        return Fail();
    }
    step.kind = JsonStep::Kind::Index;
    step.index = index;
    pos_ = i + 1;
    return true;
}

} // namespace vorlane
