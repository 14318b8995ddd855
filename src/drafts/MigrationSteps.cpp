/*
 * Builds the report texts, reads the documents and keeps the tallies for a migration or an import.
 * The functions hold no state of their own: counts, outcomes and the cancelled flag live in the
 * MigrationContext the caller passes in. NextDraft comes before a draft and decides whether it is
 * handled; Record takes its outcome afterwards. With a plan set, NextDraft only raises draftCount,
 * which otherwise serves as the progress total.
 */
#include "drafts/MigrationSteps.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/SystemError.h"

namespace vorlane::migration {

std::string Verb(Mode mode, bool copy) {
    return copy ? "复制" : mode == Mode::Migrate ? "迁移" : "导入";
}

std::string Failure(Mode mode, bool copy, std::string_view reason) {
    return "  " + Verb(mode, copy) + "失败！(" + std::string(reason) + ")";
}

std::string Success(Mode mode, bool copy) {
    if (copy) {
        return mode == Mode::Migrate ? "  复制成功！(迁移模式)" : "  复制成功！(导入模式)";
    }
    return "  " + Verb(mode, false) + "成功！";
}

std::string NoFiles(Mode mode) {
    return mode == Mode::Migrate ? "  中无文件！(迁移模式)" : "  中无文件！(导入模式)";
}

std::string Entry(int index) {
    return "['all_draft_store'][" + std::to_string(index) + "]";
}

std::string DocumentPath(const std::string& folder, std::string_view file) {
    return folder + "\\\\" + std::string(file);
}

std::string_view TimelineName(const std::string& folder) {
    // The newer name needs both tests to pass: a folder with both files, or with neither, gets
    // kDraftContentFile.
    return !IsFile(JoinPath(folder, kDraftContentFile)) && IsFile(JoinPath(folder, kDraftInfoFile))
               ? kDraftInfoFile
               : kDraftContentFile;
}

std::string FolderKey(std::string_view folder) {
    return NormalPath(folder);
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (FolderKey(a) == FolderKey(b)) {
        return true;
    }
    // Differently spelled paths can still reach one folder, so the file system decides, but only
    // when both exist.
    return IsFolder(a) && IsFolder(b) && SameEntry(a, b);
}

bool ReadDocument(const std::string& path, JsonDoc& doc, std::string& bytes) {
    const auto read = ReadFileBytes(path);
    if (!read) {
        return false;
    }
    // Filled before parsing, so a document that fails to parse still leaves its bytes here; a
    // failed read leaves them as they were.
    bytes = *read;
    return doc.Parse(Utf8ToText(bytes)) && doc.IsObject("");
}

bool ReadCatalogDocument(const std::string& path, JsonDoc& doc, std::string& bytes) {
    // Three tries with two pauses between them: a missing or broken catalog costs about 200 ms
    // before false.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ReadDocument(path, doc, bytes)) {
            return true;
        }
    }
    return false;
}

void CopyText(JsonDoc& to, const std::string& toPath, const JsonDoc& from,
              const std::string& fromPath) {
    if (from.IsString(fromPath)) {
        to.SetValue(toPath, from.GetText(fromPath, true));
    } else {
        to.SetText(toPath, from.GetText(fromPath));
    }
}

bool Unset(std::string_view text, std::string_view placeholder) {
    return text.empty() || text == placeholder;
}

std::string WithCause(std::string_view reason) {
    const std::string cause = LastSystemErrorText();
    return cause.empty() ? std::string(reason) : std::string(reason) + "：" + cause;
}

void Record(MigrationContext& context, DraftOutcome outcome) {
    (outcome.ok ? context.summary.succeeded : context.summary.failed) += 1;
    // Reported before the move below, which may leave the outcome's texts empty.
    context.reports.Report(context.sourcePrefix + outcome.name + outcome.message);
    context.summary.outcomes.push_back(std::move(outcome));
}

bool NextDraft(MigrationContext& context, const std::string& name) {
    if (context.plan != nullptr) {
        ++context.draftCount;
        return true;
    }
    const MigrationControl* control = context.control;
    // Once the flag is set the callback is not asked again, and later drafts only add to skipped.
    if (!context.summary.cancelled && control != nullptr && control->cancelled &&
        control->cancelled()) {
        context.summary.cancelled = true;
    }
    if (context.summary.cancelled) {
        ++context.summary.skipped;
        return false;
    }
    ++context.draftNumber;
    if (control != nullptr && control->progress) {
        // The total never falls below the current number: with 3 counted, a fourth draft shows 4
        // of 4.
        control->progress(context.draftNumber, std::max(context.draftCount, context.draftNumber),
                          name);
    }
    return true;
}

} // namespace vorlane::migration
