#pragma once
#include "copy/copy_progress.h"

// Passes everything on to another listener; a listener that adds to one
// kind of news derives from it and overrides that one.
class ForwardingProgress : public CopyProgress {
public:
    explicit ForwardingProgress(CopyProgress& next) : next_(next) {}

    void Step(const std::wstring& text) override { next_.Step(text); }
    void ClosingStep(const std::wstring& text) override { next_.ClosingStep(text); }
    void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                      int64_t size) override {
        next_.FileStarting(counters, folder, name, size);
    }
    void FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        next_.FileUnchanged(counters, folder, name);
    }
    void FileDeciding(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        next_.FileDeciding(counters, folder, name);
    }
    void Totals(const CopyTotals& totals) override { next_.Totals(totals); }
    void FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        next_.FileCopying(counters, folder, name);
    }
    void Waiting() override { next_.Waiting(); }
    void CatchUp() override { next_.CatchUp(); }

private:
    CopyProgress& next_;
};
