#pragma once
#include <array>
#include <string>
#include <vector>

// The switch parser: parameters, joined with blanks and cut at every "/",
// become a small table of (letter, value) entries. The leading text before
// the first "/" is entry 0 with a blank as its letter. It works on the wide
// parameters as given, so no character that merely looks like "/" in the
// system's code page starts a switch.
class TRunParameter {
public:
    // The switches of the process's own command line: the parameters after
    // the source and the target (see BatchSwitchParameters).
    TRunParameter(bool caseFold, int maxEntries);
    // The given parameters, as already split.
    TRunParameter(const std::vector<std::wstring>& parameters, bool caseFold, int maxEntries);

    bool HasSwitch(wchar_t letter) const;
    std::wstring SwitchValue(wchar_t letter) const;
    bool SwitchFlag(wchar_t letter, bool defaultValue) const;

    int Count() const { return Count_; }
    wchar_t Letter(int index) const { return Letters_[static_cast<size_t>(index)]; }
    const std::wstring& Value(int index) const { return Values_[static_cast<size_t>(index)]; }

    static constexpr int kSlots = 20;

private:
    void Parse(const std::vector<std::wstring>& parameters, int maxEntries);
    wchar_t Fold(wchar_t letter) const;

    bool CaseFold_;
    std::array<wchar_t, kSlots> Letters_{};
    std::array<std::wstring, kSlots> Values_;
    int Count_ = 0;
};

// The program's single parser, made at start-up before any window.
extern TRunParameter* RunParameter;
