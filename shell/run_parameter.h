#pragma once
#include <array>
#include <string>
#include <vector>

// The switch parser: the command line's parameters, joined with blanks and cut
// at every "/", become a small table of (letter, value) entries. The leading
// text before the first "/" is entry 0 with a blank as its letter.
class TRunParameter {
public:
    // Reads the process's own command line.
    TRunParameter(bool caseFold, int maxEntries);
    // Parameters 1..N as already split (parameter 0, the program, excluded).
    TRunParameter(const std::vector<std::string>& parameters, bool caseFold, int maxEntries);

    bool HasSwitch(char letter) const;
    std::string SwitchValue(char letter) const;
    bool SwitchFlag(char letter, bool defaultValue) const;

    int Count() const { return Count_; }
    char Letter(int index) const { return Letters_[static_cast<size_t>(index)]; }
    const std::string& Value(int index) const { return Values_[static_cast<size_t>(index)]; }

    static constexpr int kSlots = 20;

private:
    void Parse(const std::vector<std::string>& parameters, int maxEntries);
    char Fold(char letter) const;

    bool CaseFold_;
    std::array<char, kSlots> Letters_{};
    std::array<std::string, kSlots> Values_;
    int Count_ = 0;
};

// The program's single parser, made at start-up before any window.
extern TRunParameter* RunParameter;

// Text operations of the parser (8-bit text; only the blank, character 32, is trimmed).
std::string TrimLeadingBlanks(const std::string& text);
std::string TrimTrailingBlanks(const std::string& text);
int TokenCount(const std::string& text, char delimiter);
std::string NthToken(int n, const std::string& text, char delimiter);
