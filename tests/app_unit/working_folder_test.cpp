#include "app/folders.h"

#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_files.h"
#include "win32/admin_folder.h"
#include "wine_links.h"

namespace {

using patcher::TemporaryRoot;
using patcher::WorkingFolder;

bool IsWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::string UserTempFolder() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    return temp;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(),
                          static_cast<int>(prefix.size()), prefix.data(),
                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

struct Grant {
    WELL_KNOWN_SID_TYPE who;
    ACCESS_MASK access;
    BYTE flags;
};

// The grants of `acl`, each matched to one of `known`; an ACE that is no grant, or
// grants to a SID not listed, comes back as WinNullSid.
std::vector<Grant> GrantsOf(PACL acl, const std::vector<WELL_KNOWN_SID_TYPE>& known) {
    std::vector<Grant> grants;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace))
            break;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        Grant grant{WinNullSid, 0, header->AceFlags};
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            grant.access = allowed->Mask;
            for (const WELL_KNOWN_SID_TYPE type : known)
                if (IsWellKnownSid(&allowed->SidStart, type))
                    grant.who = type;
        }
        grants.push_back(grant);
    }
    return grants;
}

constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

TEST(AdminOnlySecurity, GrantsOnlySystemAndAdministratorsOwnedByAdministrators) {
    win32::AdminOnlySecurity security;
    ASSERT_TRUE(security.ok());
    auto* descriptor = security.attributes()->lpSecurityDescriptor;
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);
    const auto grants = GrantsOf(dacl, {WinLocalSystemSid, WinBuiltinAdministratorsSid});
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].who, WinLocalSystemSid);
    EXPECT_EQ(grants[1].who, WinBuiltinAdministratorsSid);
    for (const Grant& grant : grants) {
        EXPECT_EQ(grant.access, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
        EXPECT_EQ(grant.flags, kInherited) << "inherited by sub-folders and files, and only so";
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the parent";
    PSID owner = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    EXPECT_TRUE(owner != nullptr && IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    EXPECT_FALSE(security.attributes()->bInheritHandle);
}

// The run's working folder: in the Windows folder's Temp, never under the user's
// own temporary folder, a new name each run, recorded as the temporary root only
// while it lives, and gone afterwards.
TEST(WorkingFolder, IsANewFolderOfTheSystemTempRemovedAtItsEnd) {
    const std::string systemTemp = win32::SystemTempFolder();
    ASSERT_FALSE(systemTemp.empty());
    ASSERT_EQ(TemporaryRoot(), "");
    std::vector<std::string> roots;
    for (int run = 0; run < 2; ++run) {
        {
            const WorkingFolder working;
            ASSERT_TRUE(working.made());
            const std::string root = TemporaryRoot();
            roots.push_back(root);
            EXPECT_TRUE(StartsWithNoCase(root, systemTemp + "\\PboPatcher-")) << root;
            EXPECT_EQ(root.size(), systemTemp.size() + 1 + 11 + 32 + 1) << root;
            EXPECT_EQ(root.back(), '\\');
            EXPECT_LT(root.size(), patcher::kFolderBufferSize - 1);
            EXPECT_FALSE(StartsWithNoCase(root, UserTempFolder())) << root;
            EXPECT_TRUE(FileExists(root));
            // What the run makes inside it, and has removed by the end.
            EXPECT_TRUE(CreateDirectoryA((root + "extract").c_str(), nullptr));
            EXPECT_TRUE(RemoveDirectoryA((root + "extract").c_str()));
        }
        EXPECT_EQ(TemporaryRoot(), "");
        EXPECT_FALSE(FileExists(roots.back())) << roots.back();
    }
    EXPECT_NE(roots[0], roots[1]);
}

// Windows reads back exactly the two grants. Wine keeps no DACL (it makes one up
// from the Unix mode bits on every read) and enforces none, so under Wine only this
// much shows: nothing is granted to everyone or to the users. That the folder
// really keeps an unelevated process out needs a test on Windows.
TEST(WorkingFolder, ReadsBackWithNoGrantBeyondSystemAndAdministrators) {
    const WorkingFolder working;
    ASSERT_TRUE(working.made());
    std::string path = TemporaryRoot();
    path.pop_back();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::vector<WELL_KNOWN_SID_TYPE> known = {
        WinLocalSystemSid,       WinBuiltinAdministratorsSid, WinWorldSid,       WinBuiltinUsersSid,
        WinAuthenticatedUserSid, WinInteractiveSid,           WinCreatorOwnerSid};
    const auto grants = GrantsOf(dacl, known);
    LocalFree(descriptor);
    if (!IsWine()) {
        ASSERT_EQ(grants.size(), 2u);
        EXPECT_EQ(grants[0].who, WinLocalSystemSid);
        EXPECT_EQ(grants[1].who, WinBuiltinAdministratorsSid);
        return;
    }
    for (const Grant& grant : grants) {
        EXPECT_NE(grant.who, WinWorldSid);
        EXPECT_NE(grant.who, WinBuiltinUsersSid);
        EXPECT_NE(grant.who, WinAuthenticatedUserSid);
        EXPECT_NE(grant.who, WinInteractiveSid);
        EXPECT_NE(grant.who, WinCreatorOwnerSid);
    }
}

TEST(AdminOnlyFolder, RandomNamesDiffer) {
    const std::string first = win32::RandomName("x-");
    EXPECT_EQ(first.size(), 2u + 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef", 2), std::string::npos) << first;
    EXPECT_NE(first, win32::RandomName("x-"));
}

TEST(AdminOnlyFolder, IsNotMadeInALinkedParent) {
    TempFolder tree;
    TempFolder elsewhere;
    ASSERT_TRUE(support::MakeUnixLink(elsewhere.text(), tree.text("parent")));
    const win32::AdminOnlyFolder folder(tree.text("parent"), "PboPatcher-");
    EXPECT_FALSE(folder.made());
    EXPECT_EQ(folder.path(), "");
    WIN32_FIND_DATAA found;
    const win32::FindHandle listing(FindFirstFileA(elsewhere.text("PboPatcher-*").c_str(), &found));
    EXPECT_FALSE(listing.valid());
}

// A folder the run could not empty is left in place, silently, as a failed delete
// of the run's own is.
TEST(AdminOnlyFolder, IsLeftInPlaceWhenNotEmpty) {
    TempFolder tree;
    std::string path;
    {
        const win32::AdminOnlyFolder folder(tree.text(), "PboPatcher-");
        ASSERT_TRUE(folder.made());
        path = folder.path();
        WriteTextFile(tree, path.substr(tree.text().size() + 1) + "\\left.txt", "left");
    }
    EXPECT_EQ(ReadFileText(path + "\\left.txt"), "left");
}

}  // namespace
