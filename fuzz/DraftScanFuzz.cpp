// The streaming draft reader against the reading rule written through the document accessor:
// any text gives the same tracks both ways (or no tracks both ways). The same text streamed from
// a file in small pieces finds what the scan of the whole text finds whenever the stream takes
// it, and takes every clean text the whole scan parses but one nesting deeper than the quick
// parse takes (that is read whole).
#include "FuzzSupport.h"
#include "ScannerReference.h"
#include "drafts/DraftReader.h"
#include "drafts/DraftScanner.h"
#include "drafts/JsonStream.h"
#include "support/Encoding.h"
#include "support/ReportSink.h"

#include <cstdint>
#include <fstream>
#include <string>

using namespace vorlane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NullReportSink quiet;
    const DraftReadResult result = ExtractTracks(text, "", quiet);
    vorlane::fuzz::Check(result.store.All() == vorlane::test::ReferenceTracks(text),
                         "streaming read differs from the accessor's");

    static vorlane::fuzz::ScratchFolder scratch;
    const std::string path = (scratch.Fresh() / "draft_content.json").string();
    std::ofstream(path, std::ios::binary) << text;
    std::string whole = text;
    const ScannedDraft expected = ScanDraft(whole);
    DraftFileStream stream;
    // Pieces of 1 to 13 bytes, read in turn or ahead on the stream's own thread.
    vorlane::fuzz::Check(stream.Open(path, 0, 1 + size % 13, size % 2 == 0),
                         "open the written file");
    const ScannedDraft streamed = ScanDraft(stream);
    const bool taken = streamed.parsed && stream.Clean() && stream.AtEnd() && !stream.Failed();
    if (taken) {
        vorlane::fuzz::Check(vorlane::test::ScanFindings(streamed) ==
                                 vorlane::test::ScanFindings(expected),
                             "streamed scan differs from the whole text's");
    }
    const bool deep = NestsDeeperThan(text, kQuickParseDepth);
    vorlane::fuzz::Check(!streamed.tooDeep || deep,
                         "the streamed scan gave up on nesting the text does not have");
    if (expected.parsed && IsCleanUtf8(text) && !deep) {
        vorlane::fuzz::Check(taken, "a clean draft the whole scan parses was not taken streamed");
    }
    return 0;
}
