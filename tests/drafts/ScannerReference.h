#pragma once

#include <string>
#include <vector>

#include "drafts/DraftScanner.h"

namespace vorlane::test {

// The reading rule written the slow way, through the document accessor's paths: what the
// streaming scan must give for any document (one snapshot per text track).
std::vector<std::string> ReferenceTracks(const std::string& text);

// Everything a scan found, as one text, to compare two scans.
std::string ScanFindings(const ScannedDraft& draft);

} // namespace vorlane::test
