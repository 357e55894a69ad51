#include "win32/admin_folder.h"

#include "win32/dll_search.h"
#include "win32/plain_folders.h"

namespace win32 {

namespace {

constexpr int kNameAttempts = 4;
constexpr DWORD kInheritedByAll = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

bool WellKnownSid(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    DWORD size = sizeof sid;
    return CreateWellKnownSid(type, nullptr, sid, &size) != FALSE;
}

}  // namespace

AdminOnlySecurity::AdminOnlySecurity() {
    auto* acl = reinterpret_cast<PACL>(acl_);
    ok_ = WellKnownSid(WinLocalSystemSid, system_) &&
          WellKnownSid(WinBuiltinAdministratorsSid, administrators_) &&
          InitializeAcl(acl, sizeof acl_, ACL_REVISION) &&
          AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritedByAll, FILE_ALL_ACCESS, system_) &&
          AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritedByAll, FILE_ALL_ACCESS,
                                administrators_) &&
          InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          // The owner may always rewrite the DACL. An elevated token may name the
          // Administrators as owner; the user's own account would hand that right to
          // the same user's unelevated processes.
          SetSecurityDescriptorOwner(&descriptor_, administrators_, FALSE) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
          SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
}

std::string SystemTempFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    std::string path(folder, length);
    if (path.back() != '\\')
        path += '\\';
    return path + "Temp";
}

std::string RandomName(std::string_view prefix) {
    unsigned char bytes[16];
    // RtlGenRandom, advapi32's SystemFunction036, is bound at run time: advapi32
    // forwards it to cryptbase.dll, which is no KnownDLL, so naming it in the import
    // table would have the loader look for cryptbase beside the program before
    // main. Looked up now, after the search is restricted, it comes from the system
    // folder.
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    const auto genRandom =
        ExportOf<GenRandom>(GetModuleHandleA("advapi32.dll"), "SystemFunction036");
    if (genRandom == nullptr || !genRandom(bytes, sizeof bytes))
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(prefix);
    for (const unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return name;
}

AdminOnlyFolder::AdminOnlyFolder(const std::string& parent, std::string_view prefix) {
    AdminOnlySecurity security;
    const FileHandle parentFolder = OpenPlainFolder(parent);
    if (!security.ok() || !parentFolder.valid())
        return;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = RandomName(prefix);
        if (name.empty())
            return;
        const std::string path = parent + "\\" + name;
        // CreateDirectory fails on any name that exists, a link or a folder
        // planted there included: nothing already there is ever taken over.
        if (CreateDirectoryA(path.c_str(), security.attributes())) {
            held_ = OpenPlainFolder(path);
            if (held_.valid())
                path_ = path;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

AdminOnlyFolder::~AdminOnlyFolder() {
    if (!held_.valid())
        return;
    held_.reset();
    // Removes the folder itself (a link in its place would be removed, not
    // entered), and only when it is empty.
    RemoveDirectoryA(path_.c_str());
}

}  // namespace win32
