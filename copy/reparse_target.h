#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where a folder that is a reparse point leads. Inside a shadow copy the
// system resolves an absolute junction or symbolic link against the live
// volume; the tree copy reads such a target through the snapshot instead
// when it lies on the snapshotted volume.

// The drive a copy job reads through its snapshot.
struct SourceVolume {
    wchar_t letter = 0;     // L'C' for C:; 0 when unknown
    std::wstring guidName;  // "\\?\Volume{...}\" of that drive; empty when unknown
};

struct ReparseTarget {
    enum class Kind {
        kUnknown,       // not a link, or data that cannot be read: the folder is read as it is
        kRelative,      // a relative symbolic link: it stays inside the snapshot by itself
        kSourceVolume,  // an absolute target on the snapshotted volume
        kElsewhere,     // an absolute target on another volume (or one not known to be ours)
    };
    Kind kind = Kind::kUnknown;
    // kSourceVolume: the target below the volume root ("\Data\x"; "\" for the
    // root). kRelative: the link's text ("..\x").
    std::wstring path;
    bool operator==(const ReparseTarget&) const = default;
};

// Reads reparse data laid out as FSCTL_GET_REPARSE_POINT returns it
// (REPARSE_DATA_BUFFER): mount points and symbolic links. Any other tag, and
// data too short for what its header claims, give kUnknown.
ReparseTarget ReadReparseTarget(const std::vector<uint8_t>& data, const SourceVolume& volume);

// The folder a relative link leads to, below the volume root: linkPath is the
// link's own path below the root ("\Data\link"), relative its text ("..\x",
// or "\x" from the root). Empty when linkPath is empty (unknown) or the text
// climbs above the root.
std::wstring ResolveRelativeTarget(const std::wstring& linkPath, const std::wstring& relative);
