#pragma once
#include <optional>
#include <string>

#include "snapshot/edition.h"

// An edition with answers set by a test. A set error message makes the
// question fail with that message, as the machine's can.
struct FixedEdition : Edition {
    bool nt6OrLater = false;
    bool nt61OrLater = false;
    bool nt52 = false;
    bool serverProduct = false;
    bool wow64 = false;
    std::optional<std::string> serverProductError;
    std::optional<std::string> wow64Error;

    bool IsNT6OrLater() const override { return nt6OrLater; }
    bool IsNT61OrLater() const override { return nt61OrLater; }
    bool IsNT52() const override { return nt52; }
    bool IsServerProduct(bool* server, std::string* why) const override {
        return Answer(serverProduct, serverProductError, server, why);
    }
    bool IsWow64(bool* wow64Answer, std::string* why) const override {
        return Answer(wow64, wow64Error, wow64Answer, why);
    }

private:
    static bool Answer(bool value, const std::optional<std::string>& error, bool* answer, std::string* why) {
        if (error) {
            *why = *error;
            return false;
        }
        *answer = value;
        return true;
    }
};

// The answers of a system as the version tests give them for the version it
// reports, with its product type and whether the program runs under WOW64.
inline FixedEdition EditionReporting(const VersionRecord& version, bool server, bool wow64) {
    FixedEdition edition;
    edition.nt6OrLater = IsNT6OrLater(version);
    edition.nt61OrLater = IsNT61OrLater(version);
    edition.nt52 = IsNT52(version);
    edition.serverProduct = server;
    edition.wow64 = wow64;
    return edition;
}
