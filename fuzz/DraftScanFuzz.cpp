// The streaming draft reader against the reading rule written through the document accessor:
// any text gives the same tracks both ways (or no tracks both ways).
#include "FuzzSupport.h"
#include "ScannerReference.h"
#include "drafts/DraftReader.h"
#include "support/ReportSink.h"

#include <cstdint>
#include <string>

using namespace vorlane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NullReportSink quiet;
    const DraftReadResult result = ExtractTracks(text, "", quiet);
    vorlane::fuzz::Check(result.store.All() == vorlane::test::ReferenceTracks(text),
                         "streaming read differs from the accessor's");
    return 0;
}
