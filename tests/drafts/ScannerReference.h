#pragma once

#include <string>
#include <vector>

namespace vorlane::test {

// The reading rule written the slow way, through the document accessor's paths: what the
// streaming scan must give for any document (one snapshot per text track).
std::vector<std::string> ReferenceTracks(const std::string& text);

} // namespace vorlane::test
