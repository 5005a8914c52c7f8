// Permissions kept (/p): what is read from the source, what is written onto
// the copy and how, in which order, and what becomes of each failure,
// through a security seam (the file system under test keeps no security).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/file_security.h"
#include "copy/keep_security.h"
#include "copy/security_descriptor.h"
#include "copy/tests/fake_security.h"
#include "copy/tests/tree_fixture.h"
#include "copy/tree_security.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

// ---- Descriptors --------------------------------------------------------------

struct SameCase {
    const char* name;
    const wchar_t* a;
    const wchar_t* b;
    bool withAudit;
    bool same;
};

class SameOwnSecurityTable : public testing::TestWithParam<SameCase> {};

// Two descriptors say the same of an object when its owner, group, own
// entries and protected state agree; what it inherits is its parents' to say.
TEST_P(SameOwnSecurityTable, ComparesWhatIsSetOnTheObjectItself) {
    const SameCase& c = GetParam();
    EXPECT_EQ(SameOwnSecurity(Sddl(c.a), Sddl(c.b), c.withAudit), c.same);
    EXPECT_EQ(SameOwnSecurity(Sddl(c.b), Sddl(c.a), c.withAudit), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameOwnSecurityTable,
    testing::Values(
        SameCase{"Same", L"O:BAG:SYD:PAI(A;;FA;;;BA)", L"O:BAG:SYD:PAI(A;;FA;;;BA)", false, true},
        SameCase{"OwnerDiffers", L"O:BAG:SYD:(A;;FA;;;BA)", L"O:S-1-5-21-7-8-9-1001G:SYD:(A;;FA;;;BA)", false, false},
        SameCase{"GroupDiffers", L"O:BAG:SYD:(A;;FA;;;BA)", L"O:BAG:BUD:(A;;FA;;;BA)", false, false},
        SameCase{"OwnEntryDiffers", L"O:BAG:SYD:(A;;FA;;;BA)", L"O:BAG:SYD:(A;;FR;;;BA)", false, false},
        SameCase{"OwnEntriesInAnotherOrder", L"O:BAG:SYD:(D;;FW;;;WD)(A;;FA;;;BA)",
                 L"O:BAG:SYD:(A;;FA;;;BA)(D;;FW;;;WD)", false, false},
        SameCase{"OnlyInheritedEntriesDiffer", L"O:BAG:SYD:AI(A;;FA;;;BA)(A;ID;FR;;;WD)",
                 L"O:BAG:SYD:AI(A;;FA;;;BA)(A;ID;FA;;;BU)(A;ID;FA;;;SY)", false, true},
        SameCase{"ProtectedAgainstInheriting", L"O:BAG:SYD:P(A;;FA;;;BA)", L"O:BAG:SYD:AI(A;;FA;;;BA)", false,
                 false},
        SameCase{"AuditDiffersAndCounts", L"O:BAG:SYD:(A;;FA;;;BA)S:(AU;SA;FA;;;WD)",
                 L"O:BAG:SYD:(A;;FA;;;BA)S:(AU;FA;FA;;;WD)", true, false},
        SameCase{"AuditDiffersUnread", L"O:BAG:SYD:(A;;FA;;;BA)S:(AU;SA;FA;;;WD)",
                 L"O:BAG:SYD:(A;;FA;;;BA)S:(AU;FA;FA;;;WD)", false, true}),
    [](const testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// A descriptor with an access list that is null (everyone may do
// everything), or empty (nobody may do anything), or none at all.
SecurityBytes WithAccessList(bool present, const ACL* list) {
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&absolute, present, const_cast<ACL*>(list), FALSE);
    DWORD size = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    SecurityBytes bytes(size);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, bytes.data(), &size));
    return bytes;
}

TEST(SecurityDescriptor, NullEmptyAndMissingAccessListsDiffer) {
    ACL empty;
    ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    const SecurityBytes null = WithAccessList(true, nullptr), none = WithAccessList(false, nullptr),
                        nobody = WithAccessList(true, &empty);
    EXPECT_TRUE(SameOwnSecurity(null, WithAccessList(true, nullptr), false));
    EXPECT_TRUE(SameOwnSecurity(nobody, WithAccessList(true, &empty), false));
    EXPECT_FALSE(SameOwnSecurity(null, nobody, false));
    EXPECT_FALSE(SameOwnSecurity(null, none, false));
    EXPECT_FALSE(SameOwnSecurity(nobody, none, false));
}

TEST(SecurityDescriptor, OwnEntriesLeaveTheInheritedOutInTheirOrder) {
    const SecurityBytes mixed = Sddl(L"O:BAD:AI(D;;FW;;;WD)(A;ID;FR;;;BU)(A;;FA;;;BA)(A;ID;FA;;;SY)");
    const SecurityBytes own = Sddl(L"O:BAD:AI(D;;FW;;;WD)(A;;FA;;;BA)");
    const auto mixedParts = PartsOf(mixed), ownParts = PartsOf(own);
    ASSERT_TRUE(mixedParts && ownParts);
    const std::vector<BYTE> entries = OwnEntries(mixedParts->dacl.list);
    const auto* expected = reinterpret_cast<const BYTE*>(ownParts->dacl.list);
    EXPECT_EQ(entries, std::vector<BYTE>(expected, expected + ownParts->dacl.list->AclSize));
    EXPECT_EQ(reinterpret_cast<const ACL*>(entries.data())->AceCount, 2);
}

struct InheritingCase {
    const char* name;
    const wchar_t* sddl;
    bool withAudit;
    SECURITY_INFORMATION what;
    const wchar_t* own;  // the lists written: the descriptor's own entries
};

class InheritingWriteTable : public testing::TestWithParam<InheritingCase> {};

// The top folder is written with the flags that keep each list protected
// or inheriting as on the source, and with the entries set on it alone.
TEST_P(InheritingWriteTable, KeepsProtectionAndWritesOnlyOwnEntries) {
    const InheritingCase& c = GetParam();
    const SecurityBytes security = Sddl(c.sddl), own = Sddl(c.own);
    std::optional<InheritingWrite> write = InheritingWriteOf(security, c.withAudit);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->what, c.what);
    const auto parts = PartsOf(security), ownParts = PartsOf(own);
    ASSERT_TRUE(parts && ownParts);
    EXPECT_TRUE(EqualSid(write->owner, parts->owner));
    EXPECT_TRUE(EqualSid(write->group, parts->group));
    EXPECT_EQ(write->dacl, OwnEntries(ownParts->dacl.list));
    EXPECT_EQ(write->sacl, c.withAudit ? OwnEntries(ownParts->sacl.list) : std::vector<BYTE>{});
}

constexpr SECURITY_INFORMATION kOwnerGroupDacl =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

INSTANTIATE_TEST_SUITE_P(
    Cases, InheritingWriteTable,
    testing::Values(
        InheritingCase{"Inheriting", L"O:BAG:SYD:AI(A;OICI;FA;;;BA)(A;OICIID;FR;;;BU)", false,
                       kOwnerGroupDacl | UNPROTECTED_DACL_SECURITY_INFORMATION, L"O:BAG:SYD:AI(A;OICI;FA;;;BA)"},
        InheritingCase{"Protected", L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)", false,
                       kOwnerGroupDacl | PROTECTED_DACL_SECURITY_INFORMATION,
                       L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)"},
        InheritingCase{"AuditWithTheRight",
                       L"O:BAG:SYD:AI(A;OICI;FA;;;BA)S:AI(AU;OICISA;FA;;;WD)(AU;OICIIDFA;FW;;;WD)", true,
                       kOwnerGroupDacl | UNPROTECTED_DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION |
                           UNPROTECTED_SACL_SECURITY_INFORMATION,
                       L"O:BAG:SYD:AI(A;OICI;FA;;;BA)S:AI(AU;OICISA;FA;;;WD)"},
        InheritingCase{"AuditWithoutTheRight", L"O:BAG:SYD:AI(A;OICI;FA;;;BA)S:AI(AU;OICISA;FA;;;WD)", false,
                       kOwnerGroupDacl | UNPROTECTED_DACL_SECURITY_INFORMATION, L"O:BAG:SYD:AI(A;OICI;FA;;;BA)"}),
    [](const testing::TestParamInfo<InheritingCase>& info) { return std::string(info.param.name); });

TEST(SecurityDescriptor, BytesThatAreNoDescriptorEqualNothing) {
    const SecurityBytes good = Sddl(L"O:BAG:SYD:(A;;FA;;;BA)");
    EXPECT_FALSE(PartsOf({}));
    EXPECT_FALSE(PartsOf(SecurityBytes(good.begin(), good.begin() + 3)));
    EXPECT_FALSE(SameOwnSecurity({}, {}, false));
    EXPECT_FALSE(SameOwnSecurity(good, SecurityBytes(40, 0xFF), false));
    EXPECT_FALSE(InheritingWriteOf({}, true));
}

TEST(SecurityDescriptor, RootPaths) {
    const std::map<std::wstring, bool> cases = {
        {L"D:\\", true},           {L"\\\\?\\D:\\", true},       {L"\\\\?\\D:", true},
        {L"D:\\dst", false},       {L"\\\\?\\D:\\dst\\", false}, {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true}, {L"\\\\?\\UNC\\server\\share", true},
        {L"\\\\?\\UNC\\server\\share\\x", false}, {L"\\\\server\\share\\x", false},
    };
    for (const auto& [path, root] : cases) EXPECT_EQ(IsRootPath(path), root) << WideToUtf8(path);
}

// ---- The top folder -----------------------------------------------------------

struct TopCase {
    const char* name;
    bool sourceIsRoot;
    bool targetIsRoot;
    const wchar_t* readFrom;  // null: nothing is read or written
};

class SettleTopTable : public testing::TestWithParam<TopCase> {};

// The top target folder takes the source folder's own part and inherits
// from its own parents; below a drive's root it keeps its own; a root
// target is left alone.
TEST_P(SettleTopTable, WritesTheTopThroughInheritance) {
    const TopCase& c = GetParam();
    FakeSecurity security;
    security.held[L"S:\\data"] = Sddl(L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)");
    security.held[L"D:\\dst"] = Sddl(L"O:SYG:SYD:AI(A;OICI;FR;;;WD)");
    const SecurityKeeping keeping{&security, true};
    EXPECT_EQ(SettleTopSecurity(keeping, L"S:\\data", L"D:\\dst", c.sourceIsRoot, c.targetIsRoot), 0u);
    const std::vector<FakeSecurity::Call> inherit = security.CallsOf("inherit");
    if (!c.readFrom) {
        EXPECT_TRUE(security.calls.empty());
        return;
    }
    ASSERT_EQ(security.calls.size(), 2u);
    EXPECT_EQ(security.calls[0].kind, "read");
    EXPECT_EQ(security.calls[0].path, c.readFrom);
    ASSERT_EQ(inherit.size(), 1u);
    EXPECT_EQ(inherit[0].path, L"D:\\dst");
    EXPECT_EQ(inherit[0].security, security.HeldBy(c.readFrom));
    EXPECT_TRUE(inherit[0].withAudit);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettleTopTable,
                         testing::Values(TopCase{"FolderToFolder", false, false, L"S:\\data"},
                                         TopCase{"DriveRootToFolder", true, false, L"D:\\dst"},
                                         TopCase{"FolderToDriveRoot", false, true, nullptr}),
                         [](const testing::TestParamInfo<TopCase>& info) { return std::string(info.param.name); });

// ---- Tree copies --------------------------------------------------------------

// The copy function, counted: an update run that only sets security copies nothing.
struct CountedCopy {
    static inline std::atomic<int> calls{0};
    static BOOL WINAPI Copy(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                            DWORD flags) {
        ++calls;
        return CopyFileExW(source, target, progress, data, cancel, flags);
    }
};

// A source tree whose every object has security of its own: an owner that
// is neither the user nor the administrators, protected and inheriting
// lists, explicit and inherited entries, audit entries.
class PermissionsTree : public testing::Test {
protected:
    PermissionsTree() {
        job.devicePath = fx.DevicePath();
        job.collaborators.source = &source;
        job.collaborators.questions = &noQuestions;
        job.collaborators.security = &security;
        job.collaborators.copyFile = CountedCopy::Copy;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        job.options.permissions = true;
        job.options.copyThreads = 1;
        job.security.withAudit = true;
        CountedCopy::calls = 0;
        MakeFolder(fx.Source());
        MakeFolder(fx.Source(L"sub"));
        MakeFolder(fx.Source(L"sub\\deeper"));
        WriteFileText(fx.Source(L"a.txt"), "alpha");
        WriteFileText(fx.Source(L"sub\\b.txt"), "beta");
        WriteFileText(fx.Source(L"sub\\deeper\\c.txt"), "gamma", FILE_ATTRIBUTE_READONLY);
        Give(L"", L"O:BAG:SYD:AI(A;OICI;FA;;;BA)(A;OICIID;FR;;;BU)");
        Give(L"a.txt", L"O:S-1-5-21-7-8-9-1001G:S-1-5-21-7-8-9-513D:AI(A;;FA;;;S-1-5-21-7-8-9-1001)(A;ID;FA;;;BA)");
        Give(L"sub", L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;S-1-5-21-7-8-9-1002)S:AI(AU;OICISA;FA;;;WD)");
        Give(L"sub\\b.txt", L"O:BAG:SYD:AI(D;;FW;;;S-1-5-21-7-8-9-1002)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;S-1-5-21-7-8-9-1002)");
        Give(L"sub\\deeper", L"O:BAG:SYD:P(A;;FA;;;SY)");
        Give(L"sub\\deeper\\c.txt", L"O:SYG:SYD:P(A;;FR;;;WD)");
    }

    void Give(const std::wstring& relative, const wchar_t* sddl) {
        security.held[relative.empty() ? fx.Source() : fx.Source(relative)] = Sddl(sddl);
    }
    // Where the call on a path stands among all calls; -1 when there is none.
    ptrdiff_t IndexOf(const std::string& kind, const std::wstring& path) const {
        for (size_t i = 0; i < security.calls.size(); ++i)
            if (security.calls[i].kind == kind && security.calls[i].path == path) return static_cast<ptrdiff_t>(i);
        return -1;
    }
    std::vector<std::wstring> NotesStartingWith(const std::wstring& start) const {
        std::vector<std::wstring> found;
        for (const std::wstring& note : notes)
            if (note.rfind(start, 0) == 0) found.push_back(note);
        return found;
    }
    void Copy() { CopyTree(job, TreeFixture::kShownSource, fx.Target()); }

    TreeFixture fx;
    ScriptedPrompts noQuestions;
    ScriptedSource source;
    FakeSecurity security;
    TreeCopyJob job;
    std::vector<std::wstring> notes;
    const Tree sourceTree = {{L"a.txt", "alpha"},  {L"sub\\", ""},           {L"sub\\b.txt", "beta"},
                             {L"sub\\deeper\\", ""}, {L"sub\\deeper\\c.txt", "gamma"}};
    const std::vector<std::wstring> objects = {L"a.txt", L"sub", L"sub\\b.txt", L"sub\\deeper",
                                               L"sub\\deeper\\c.txt"};
};

class PermissionsOnThreads : public PermissionsTree, public testing::WithParamInterface<int> {};

// Every file and folder the copy made holds its source's descriptor as it
// stands, inherited entries and protected state with it, audit list
// included; each folder is written once its content is; the top target
// folder is written last, through inheritance, with the source folder's.
TEST_P(PermissionsOnThreads, EveryCopyGetsItsSourcesSecurityFoldersAfterTheirContent) {
    job.options.copyThreads = GetParam();
    Copy();

    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), sourceTree);
    for (const std::wstring& object : objects) {
        EXPECT_EQ(security.HeldBy(fx.Target(object)), security.HeldBy(fx.Source(object))) << WideToUtf8(object);
        EXPECT_EQ(security.CallsOf("write").size(), objects.size());
    }
    for (const FakeSecurity::Call& call : security.calls) EXPECT_TRUE(call.withAudit) << call.kind;
    EXPECT_GT(IndexOf("write", fx.Target(L"sub")), IndexOf("write", fx.Target(L"sub\\b.txt")));
    EXPECT_GT(IndexOf("write", fx.Target(L"sub")), IndexOf("write", fx.Target(L"sub\\deeper")));
    EXPECT_GT(IndexOf("write", fx.Target(L"sub\\deeper")), IndexOf("write", fx.Target(L"sub\\deeper\\c.txt")));
    ASSERT_EQ(security.calls.back().kind, "inherit");
    EXPECT_EQ(security.calls.back().path, fx.Target());
    EXPECT_EQ(security.calls.back().security, security.HeldBy(fx.Source()));
    EXPECT_EQ(security.CallsOf("inherit").size(), 1u);
    EXPECT_EQ(security.askedAbout, std::vector<std::wstring>{fx.Target()});
    EXPECT_EQ(job.outcome.filesSecurityNotKept + job.outcome.foldersSecurityNotKept, 0);
    EXPECT_TRUE(job.outcome.permissionsLost.empty());
    EXPECT_TRUE(notes.empty()) << WideToUtf8(notes[0]);
}

INSTANTIATE_TEST_SUITE_P(CopiesAtATime, PermissionsOnThreads, testing::Values(1, 4));

// A copy whose source's own part is just what a new file in its target
// folder gets (all inherited, the same owner) is not written: what a copy
// made there holds is read once per folder, from the first.
TEST_F(PermissionsTree, ACopyThatHoldsItsSourcesOwnPartAlreadyIsNotWritten) {
    WriteFileText(fx.Source(L"sub\\b2.txt"), "beta 2");
    Give(L"sub\\b.txt", L"O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FR;;;WD)");
    Give(L"sub\\b2.txt", L"O:BAG:SYD:AI(A;;FA;;;S-1-5-21-7-8-9-1002)(A;ID;FA;;;SY)");
    Copy();

    EXPECT_EQ(job.outcome.counters.files, 4);
    size_t targetReads = 0;
    for (const FakeSecurity::Call& read : security.CallsOf("read"))
        targetReads += read.path.rfind(fx.Target(L"sub\\"), 0) == 0 && read.path.find(L"deeper") == std::wstring::npos;
    EXPECT_EQ(targetReads, 1u);
    EXPECT_EQ(IndexOf("write", fx.Target(L"sub\\b.txt")), -1);
    EXPECT_EQ(security.HeldBy(fx.Target(L"sub\\b2.txt")), security.HeldBy(fx.Source(L"sub\\b2.txt")));
    EXPECT_EQ(security.CallsOf("write").size(), objects.size());  // b2.txt in b.txt's place
    EXPECT_EQ(job.outcome.filesSecurityNotKept, 0);
}

// Without the security privilege the audit lists are neither read nor written.
TEST_F(PermissionsTree, WithoutTheSecurityPrivilegeAuditListsAreLeftOut) {
    job.security.withAudit = false;
    Copy();
    ASSERT_FALSE(security.calls.empty());
    for (const FakeSecurity::Call& call : security.calls) EXPECT_FALSE(call.withAudit) << call.kind;
    EXPECT_EQ(security.CallsOf("write").size(), objects.size());
}

// Without /p nothing of it happens: not even the target's file system is asked.
TEST_F(PermissionsTree, WithoutTheSwitchNothingIsReadOrWritten) {
    job.options.permissions = false;
    Copy();
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), sourceTree);
    EXPECT_TRUE(security.calls.empty());
    EXPECT_TRUE(security.askedAbout.empty());
}

// A target whose file system keeps no permissions gets the files all the
// same; the run says so once, and tries no file's security.
TEST_F(PermissionsTree, ATargetThatKeepsNoPermissionsGetsTheFilesAndOneLine) {
    security.keeps = false;
    Copy();
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), sourceTree);
    EXPECT_TRUE(security.calls.empty());
    const std::wstring line = L"Permissions were not kept: the file system of " + fx.ShownTarget() +
                              L"\\ keeps none (FAT32, exFAT or a share without them). The files were copied without them.";
    EXPECT_EQ(job.outcome.permissionsLost, line);
    EXPECT_EQ(notes, std::vector<std::wstring>{line});
}

struct FailureCase {
    const char* name;
    const wchar_t* failing;  // below the source (read) or the target (write, inherit); L"" for the top
    const char* kind;        // "read", "write", "inherit"
    int files;               // not kept
    int folders;
    const wchar_t* noteStart;  // after "Permissions not kept: "
};

class PermissionsFailureTable : public PermissionsTree, public testing::WithParamInterface<FailureCase> {};

// A file or folder whose security cannot be read or set is copied all the
// same, counted and named in the log; the others keep theirs.
TEST_P(PermissionsFailureTable, IsCopiedCountedAndNamed) {
    const FailureCase& c = GetParam();
    const std::string kind = c.kind;
    const std::wstring place = kind == "read" ? fx.Source(c.failing) : *c.failing ? fx.Target(c.failing) : fx.Target();
    (kind == "read" ? security.failRead : kind == "write" ? security.failWrite : security.failInherit)[place] =
        ERROR_ACCESS_DENIED;
    Copy();

    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), sourceTree);
    EXPECT_EQ(job.outcome.counters.files, 3);
    EXPECT_EQ(job.outcome.filesSecurityNotKept, c.files);
    EXPECT_EQ(job.outcome.foldersSecurityNotKept, c.folders);
    const std::wstring start = L"Permissions not kept: " + std::wstring(c.noteStart) + L": ";
    const std::wstring shownStart =
        start.find(L"%T") == std::wstring::npos ? start : start.substr(0, start.find(L"%T")) + fx.ShownTarget() +
                                                               start.substr(start.find(L"%T") + 2);
    const std::vector<std::wstring> notKept = NotesStartingWith(L"Permissions not kept: ");
    ASSERT_EQ(notKept.size(), 1u);
    EXPECT_EQ(notKept[0].rfind(shownStart, 0), 0u) << WideToUtf8(notKept[0]);
    EXPECT_NE(notKept[0].find(L"error code 5"), std::wstring::npos) << WideToUtf8(notKept[0]);
    // Every other object still got its own.
    for (const std::wstring& object : objects)
        if (object != c.failing)
            EXPECT_EQ(security.HeldBy(fx.Target(object)), security.HeldBy(fx.Source(object))) << WideToUtf8(object);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionsFailureTable,
    testing::Values(
        FailureCase{"SourceFileUnreadable", L"sub\\b.txt", "read", 1, 0, L"Z:\\src\\sub\\b.txt => %T\\sub\\b.txt"},
        FailureCase{"CopyNotWritable", L"a.txt", "write", 1, 0, L"Z:\\src\\a.txt => %T\\a.txt"},
        FailureCase{"ReadOnlyCopyNotWritable", L"sub\\deeper\\c.txt", "write", 1, 0,
                    L"Z:\\src\\sub\\deeper\\c.txt => %T\\sub\\deeper\\c.txt"},
        FailureCase{"FolderNotWritable", L"sub", "write", 0, 1, L"Z:\\src\\sub => %T\\sub"},
        FailureCase{"SourceFolderUnreadable", L"sub\\deeper", "read", 0, 1,
                    L"Z:\\src\\sub\\deeper => %T\\sub\\deeper"},
        FailureCase{"TopCannotInherit", L"", "inherit", 0, 1, L"%T\\"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct UpdateCase {
    const char* name;
    const wchar_t* changed;  // the source object whose security changes before the update run; null: none
    const wchar_t* sddl;     // what it gets
    bool targetInheritsOther;  // a.txt's copy inherits other entries than its source
    int filesUpdated;
    int writes;              // raw writes in the update run
    bool settled;            // the top folder written through inheritance again
};

class PermissionsUpdateTable : public PermissionsTree, public testing::WithParamInterface<UpdateCase> {};

// With /u, an unchanged file or folder whose own security differs from its
// source's gets its source's without being copied again; one whose own part
// agrees is left alone, whatever it inherits.
TEST_P(PermissionsUpdateTable, UnchangedFilesGetTheirSecurityWithoutACopy) {
    const UpdateCase& c = GetParam();
    job.options.update = true;
    Copy();
    ASSERT_EQ(job.outcome.counters.files, 3);
    if (c.changed) Give(c.changed, c.sddl);
    // The target's parents pass on other entries than the source's did.
    if (c.targetInheritsOther)
        security.held[fx.Target(L"a.txt")] = Sddl(
            L"O:S-1-5-21-7-8-9-1001G:S-1-5-21-7-8-9-513D:AI(A;;FA;;;S-1-5-21-7-8-9-1001)(A;ID;FR;;;BU)(A;ID;FA;;;SY)");
    security.calls.clear();
    CountedCopy::calls = 0;
    job.outcome = {};
    notes.clear();

    Copy();

    EXPECT_EQ(CountedCopy::calls, 0);
    EXPECT_EQ(job.outcome.filesUnchanged, 3);
    EXPECT_EQ(job.outcome.filesSecurityUpdated, c.filesUpdated);
    EXPECT_EQ(security.CallsOf("write").size(), static_cast<size_t>(c.writes));
    EXPECT_EQ(security.CallsOf("inherit").size(), c.settled ? 1u : 0u);
    if (c.changed) EXPECT_EQ(security.HeldBy(fx.Target(c.changed)), security.HeldBy(fx.Source(c.changed)));
    EXPECT_EQ(job.outcome.filesSecurityNotKept + job.outcome.foldersSecurityNotKept, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionsUpdateTable,
    testing::Values(
        UpdateCase{"NothingChanged", nullptr, nullptr, false, 0, 0, false},
        UpdateCase{"OnlyInheritedEntriesDiffer", nullptr, nullptr, true, 0, 0, false},
        UpdateCase{"OwnerChanged", L"a.txt",
                   L"O:S-1-5-21-7-8-9-1003G:S-1-5-21-7-8-9-513D:AI(A;;FA;;;S-1-5-21-7-8-9-1001)(A;ID;FA;;;BA)", false,
                   1, 1, true},
        UpdateCase{"EntryAdded", L"sub\\b.txt",
                   L"O:BAG:SYD:AI(D;;FW;;;S-1-5-21-7-8-9-1002)(A;;FR;;;WD)(A;ID;FA;;;BA)", false, 1, 1, true},
        UpdateCase{"ProtectionLifted", L"sub\\deeper\\c.txt", L"O:SYG:SYD:AI(A;;FR;;;WD)", false,
                   1, 1, true},
        UpdateCase{"FolderChanged", L"sub", L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)", false, 0, 1, true}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// ---- The file system's ------------------------------------------------------

// The system's calls go through on the file system the tests run on: a
// file's descriptor is read with its audit list, and written back as it
// stands and through inheritance.
TEST(FileSystemSecurity, ReadsAndWritesAFilesDescriptor) {
    TreeFixture fx;
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"a.txt"), "alpha");
    const FileSecurity& system = FileSystemSecurity();
    SecurityBytes security;
    ASSERT_EQ(system.Read(fx.Source(L"a.txt"), false, &security), 0u);
    ASSERT_TRUE(PartsOf(security));
    EXPECT_TRUE(PartsOf(security)->owner);
    EXPECT_EQ(system.Write(fx.Source(L"a.txt"), security, false), 0u);
    EXPECT_EQ(system.WriteInheriting(fx.Source(L"a.txt"), security, false), 0u);
    EXPECT_EQ(system.Write(fx.Source(L"a.txt"), SecurityBytes(8, 0), false),
              static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
    EXPECT_EQ(system.Read(fx.Source(L"missing.txt"), false, &security), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
