#pragma once

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "drafts/JsonStream.h"
#include "drafts/RewriteEvents.h"
#include "support/HashSet.h"

namespace vorlane::rewrite {

inline constexpr unsigned kParseFlags = kDraftParseFlags;

// Every string and name of one value (within the length noted), hashed into a set.
class NameNotes : public EventRouter<NameNotes> {
public:
    NameNotes(HashSet& set, std::size_t longest) : set_(set), longest_(longest) {}
    bool OnScalar(const Scalar& scalar) {
        if (scalar.kind == Scalar::Kind::String) {
            OnKey(scalar.text);
        }
        return true;
    }
    bool OnKey(std::string_view name) {
        if (name.size() <= longest_) {
            set_.Insert(HashBytes(name));
        }
        return true;
    }
    bool OnOpen(Type) { return true; }
    bool OnClose(Type) { return true; }

private:
    HashSet& set_;
    std::size_t longest_;
};

// Where the rewrite reads a value again from an offset of the document (the segments of a
// track that keeps its own), to be written or to have its names noted.
class RewriteSource {
public:
    virtual ~RewriteSource() = default;
    virtual void Reread(std::size_t offset, ValueWriter& writer) = 0;
    virtual void Reread(std::size_t offset, NameNotes& notes) = 0;
};

// The document held whole in memory.
class TextSource : public RewriteSource {
public:
    explicit TextSource(const char* text) : text_(text) {}
    void Reread(std::size_t offset, ValueWriter& writer) override { ParseAt(offset, writer); }
    void Reread(std::size_t offset, NameNotes& notes) override { ParseAt(offset, notes); }

private:
    template <typename Handler> void ParseAt(std::size_t offset, Handler& handler) {
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text_ + offset);
        reader.Parse<kParseFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler);
    }

    const char* text_;
};

// The document streamed from its file; a value read again comes from the file too, through a
// small buffer of its own. A read again that fails or meets a byte that is not clean makes the
// whole rewrite unusable (Spoilt()).
class FileSource : public RewriteSource {
public:
    explicit FileSource(const std::string& path) : path_(path) {}
    void Reread(std::size_t offset, ValueWriter& writer) override { ParseAt(offset, writer); }
    void Reread(std::size_t offset, NameNotes& notes) override { ParseAt(offset, notes); }
    bool Spoilt() const { return spoilt_; }

private:
    template <typename Handler> void ParseAt(std::size_t offset, Handler& handler) {
        constexpr std::size_t kPiece = 64 * 1024;
        DraftFileStream stream;
        if (!stream.Open(path_, offset, kPiece)) {
            spoilt_ = true;
            return;
        }
        rapidjson::Reader reader;
        spoilt_ |= reader.Parse<kParseFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler)
                       .IsError() ||
                   !stream.Clean() || stream.Failed();
    }

    const std::string& path_;
    bool spoilt_ = false;
};

} // namespace vorlane::rewrite
