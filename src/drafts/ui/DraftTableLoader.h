#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "drafts/DraftCatalog.h"
#include "drafts/DraftTableScanner.h"

namespace vorlane {

// One row of the draft table as the window shows it.
struct DraftTableRow {
    std::string name;
    std::string document;
    bool hasTexts = false;
    QImage thumbnail;
};

// Fills the draft table off the window thread: the catalog, whether each draft has text
// materials, and its thumbnail. A thumbnail is drawn again only when the draft's cover or its
// text-material mark changed since the last load. One load at a time.
class DraftTableLoader {
public:
    std::vector<DraftTableRow> Load(const std::string& root, const CatalogSwitches& switches,
                                    const std::atomic<bool>* cancel = nullptr);

    // How many covers the last load decoded and how many documents it opened.
    int DecodedLastLoad() const { return decoded_; }
    int ProbedLastLoad() const { return scanner_.ProbedLastScan(); }

private:
    struct Drawn {
        FileStamp cover;
        bool hasTexts = false;
        QImage thumbnail;
    };
    DraftTableScanner scanner_;
    std::unordered_map<std::string, Drawn> drawn_;
    int decoded_ = 0;
};

} // namespace vorlane
