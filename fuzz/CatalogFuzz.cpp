// The catalog reader on any catalog files: the input is the new catalog, or the old catalog
// and the new one separated by "\n@@\n". Entries may name any folder; none may crash the reader,
// and what it lists is newest first without a name twice.
#include "FuzzSupport.h"
#include "drafts/DraftCatalog.h"
#include "drafts/DraftFolder.h"
#include "support/Files.h"

#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    static fuzz::ScratchFolder scratch;
    const std::filesystem::path& root = scratch.Fresh();
    const auto [oldCatalog, newCatalog] =
        fuzz::SplitAt(std::string_view(reinterpret_cast<const char*>(data), size), "\n@@\n");
    if (oldCatalog.data() != nullptr) {
        fuzz::Check(WriteFileAtomic((root / kOldCatalogFile).string(), oldCatalog), "old catalog");
    }
    fuzz::Check(WriteFileAtomic((root / kNewCatalogFile).string(), newCatalog), "new catalog");
    CatalogSwitches switches;
    switches.pauseBeforeRetry = [] {};
    switches.filterEmpty = size % 2 == 1;
    const DraftCatalog catalog = ReadCatalog(root.string(), switches);
    std::set<std::string> names;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        fuzz::Check(names.insert(catalog[i].name).second, "a name listed twice");
        fuzz::Check(i == 0 || catalog[i - 1].modified >= catalog[i].modified, "newest first");
        (void)DraftDocumentPath(catalog[i].document);
    }
    if (!catalog.empty()) {
        const auto list = RefreshDraftList(catalog, catalog[0].name, catalog[0].document, true);
        fuzz::Check(list.names.size() == list.paths.size(), "names and paths pair up");
    }
    return 0;
}
