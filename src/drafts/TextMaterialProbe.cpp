#include "drafts/TextMaterialProbe.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <memory>

#include "support/Files.h"
#include "support/System.h"

namespace vorlane {
namespace {

using rapidjson::SizeType;

// Where the parse stands relative to materials.texts. Only the path to the first "materials"
// member of the root and its first "texts" member is followed; everything else is skipped by
// depth.
class ProbeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ProbeHandler> {
public:
    bool answered = false;
    bool found = false;

    bool Default() { return Value(); }
    bool RawNumber(const char*, SizeType, bool) { return Value(); }
    bool String(const char*, SizeType, bool) { return Value(); }

    bool StartObject() {
        if (!BeginValue()) {
            return false;
        }
        ++depth_;
        if (depth_ == 1) {
            rootSeen_ = true;
            inRoot_ = true;
        } else if (depth_ == 2 && nextIsMaterials_) {
            inMaterials_ = true;
        }
        nextIsMaterials_ = false;
        nextIsTexts_ = false;
        return true;
    }
    bool Key(const char* name, SizeType length, bool) {
        const std::string_view key(name, length);
        if (depth_ == 1 && inRoot_ && !materialsSeen_ && key == "materials") {
            materialsSeen_ = true;
            nextIsMaterials_ = true;
        } else if (depth_ == 2 && inMaterials_ && !textsSeen_ && key == "texts") {
            textsSeen_ = true;
            nextIsTexts_ = true;
        }
        return true;
    }
    bool EndObject(SizeType) {
        if (depth_ == 2 && inMaterials_) {
            return Answer(false); // the materials ended without a text array
        }
        --depth_;
        if (depth_ == 0) {
            return Answer(false);
        }
        return true;
    }
    bool StartArray() {
        if (!BeginValue()) {
            return false;
        }
        ++depth_;
        if (depth_ == 1) {
            return Answer(false); // a root array holds no materials
        }
        if (depth_ == 3 && nextIsTexts_) {
            inTexts_ = true;
        }
        nextIsMaterials_ = false;
        nextIsTexts_ = false;
        return true;
    }
    bool EndArray(SizeType) {
        if (depth_ == 3 && inTexts_) {
            return Answer(false); // an empty text array
        }
        --depth_;
        return true;
    }

private:
    // A value begins: the first element of the text array answers the question.
    bool BeginValue() {
        if (depth_ == 3 && inTexts_) {
            return Answer(true);
        }
        return true;
    }
    bool Value() {
        if (!BeginValue()) {
            return false;
        }
        if (depth_ == 0) {
            return Answer(false); // a root that is not an object
        }
        // A "materials" or "texts" that is not an object or array ends the search: the first
        // member of that name counts.
        if (nextIsMaterials_ || nextIsTexts_) {
            return Answer(false);
        }
        return true;
    }
    bool Answer(bool value) {
        answered = true;
        found = value;
        return false; // stops the parse
    }

    int depth_ = 0;
    bool rootSeen_ = false;
    bool inRoot_ = false;
    bool materialsSeen_ = false;
    bool nextIsMaterials_ = false;
    bool inMaterials_ = false;
    bool textsSeen_ = false;
    bool nextIsTexts_ = false;
    bool inTexts_ = false;
};

constexpr unsigned kProbeFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseStopWhenDoneFlag;

// A RapidJSON input stream over a file read 64 KB at a time, so only what the probe reaches is
// read from disk.
class FileChunkStream {
public:
    using Ch = char;

    explicit FileChunkStream(int fd) : fd_(fd) { Fill(); }

    Ch Peek() const { return pos_ < end_ ? buffer_[pos_] : '\0'; }
    Ch Take() {
        if (pos_ >= end_) {
            return '\0';
        }
        const Ch c = buffer_[pos_++];
        ++count_;
        if (pos_ == end_) {
            Fill();
        }
        return c;
    }
    std::size_t Tell() const { return count_; }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

private:
    void Fill() {
        pos_ = 0;
        end_ = 0;
        const long long n = sys::ReadSome(fd_, buffer_, sizeof buffer_);
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    int fd_;
    char buffer_[65536];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t count_ = 0;
};

template <typename Stream> bool Probe(Stream& stream) {
    // JianYing writes no byte order mark, but a file saved by another editor may have one.
    if (stream.Peek() == '\xEF') {
        stream.Take();
        if (stream.Peek() == '\xBB') {
            stream.Take();
            if (stream.Peek() == '\xBF') {
                stream.Take();
            }
        }
    }
    ProbeHandler handler;
    rapidjson::Reader reader;
    reader.Parse<kProbeFlags>(stream, handler);
    return handler.answered && handler.found;
}

} // namespace

bool TextHasTextMaterials(std::string_view text) {
    rapidjson::MemoryStream bytes(text.data(), text.size());
    return Probe(bytes);
}

bool HasTextMaterials(std::string_view documentPath) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(documentPath, size);
    if (fd < 0) {
        return false;
    }
    auto stream = std::make_unique<FileChunkStream>(fd);
    const bool found = Probe(*stream);
    sys::CloseFile(fd);
    return found;
}

} // namespace vorlane
