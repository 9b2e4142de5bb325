// LogonUserA and LogonUserW over PAM. PAM is asked only for accounts of this
// machine, and answers are the same for a wrong password and an unknown user
// so that a caller learns nothing about which accounts exist.
#include <windows.h>
#include "platform/winsecurity.h"

#include "LastError.h"
#include "security/Privileges.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr char kLogonService[] = "zelk";

void Wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(&text[0], text.size());
  text.clear();
}

struct Credentials {
  const char* user;
  const char* password;
};

// The service's questions: the password for a hidden answer, the user name
// for a visible one. Each answer is a copy that PAM wipes and frees.
int Answer(int count, const struct pam_message** messages, struct pam_response** answers, void* data) {
  if (count <= 0 || !answers || !data) return PAM_CONV_ERR;
  const auto* credentials = static_cast<const Credentials*>(data);
  auto* list = static_cast<struct pam_response*>(calloc(static_cast<size_t>(count), sizeof(struct pam_response)));
  if (!list) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const char* answer = nullptr;
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answer = credentials->password;
    else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) answer = credentials->user;
    if (!answer) continue;
    list[i].resp = strdup(answer);
    if (list[i].resp) continue;
    for (int k = 0; k < i; ++k) {
      if (list[k].resp) explicit_bzero(list[k].resp, strlen(list[k].resp));
      free(list[k].resp);
    }
    free(list);
    return PAM_BUF_ERR;
  }
  *answers = list;
  return PAM_SUCCESS;
}

bool PasswordIsTheUsers(const std::string& user, const char* password) {
  Credentials credentials = {user.c_str(), password};
  struct pam_conv conversation = {Answer, &credentials};
  pam_handle_t* handle = nullptr;
  int result = pam_start(kLogonService, user.c_str(), &conversation, &handle);
  if (result != PAM_SUCCESS) return false;
  result = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (result == PAM_SUCCESS) result = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  pam_end(handle, result);
  return result == PAM_SUCCESS;
}

bool IsThisMachine(const std::string& domain) {
  return domain.empty() || domain == "." || strcasecmp(domain.c_str(), ZkMachineDomain().c_str()) == 0;
}

// The UTF-8 form of a wide text (empty for null).
std::string Narrow(LPCWSTR text) {
  if (!text) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

}  // namespace

extern "C" {

BOOL LogonUserA(LPCSTR lpszUsername, LPCSTR lpszDomain, LPCSTR lpszPassword, DWORD dwLogonType,
                DWORD dwLogonProvider, PHANDLE phToken) {
  (void)dwLogonType;
  if (!lpszUsername || !phToken || dwLogonProvider != LOGON32_PROVIDER_DEFAULT)
    return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  *phToken = 0;
  std::string user = lpszUsername;
  std::string domain = lpszDomain ? lpszDomain : "";
  // "DOMAIN\user" in the name when no domain is given apart.
  size_t cut = user.find('\\');
  if (!lpszDomain && cut != std::string::npos) {
    domain = user.substr(0, cut);
    user.erase(0, cut + 1);
  }
  if (!IsThisMachine(domain) || user.empty()) return zk::Fail<BOOL>(ERROR_LOGON_FAILURE, FALSE);
  struct passwd* account = getpwnam(user.c_str());
  uid_t self = geteuid();
  // PAM could tell a user who asks about others whether an account exists;
  // only root may ask.
  if (self != 0 && (!account || account->pw_uid != self)) return zk::Fail<BOOL>(ERROR_PRIVILEGE_NOT_HELD, FALSE);
  if (!account) return zk::Fail<BOOL>(ERROR_LOGON_FAILURE, FALSE);
  uid_t uid = account->pw_uid;
  if (!PasswordIsTheUsers(user, lpszPassword ? lpszPassword : "")) return zk::Fail<BOOL>(ERROR_LOGON_FAILURE, FALSE);
  HANDLE token = zk::OpenUserToken(uid);
  if (!token) return FALSE;
  *phToken = token;
  return TRUE;
}

BOOL LogonUserW(LPCWSTR lpszUsername, LPCWSTR lpszDomain, LPCWSTR lpszPassword, DWORD dwLogonType,
                DWORD dwLogonProvider, PHANDLE phToken) {
  std::string user = Narrow(lpszUsername), domain = Narrow(lpszDomain), password = Narrow(lpszPassword);
  BOOL ok = LogonUserA(lpszUsername ? user.c_str() : nullptr, lpszDomain ? domain.c_str() : nullptr,
                       password.c_str(), dwLogonType, dwLogonProvider, phToken);
  DWORD error = GetLastError();
  Wipe(password);
  SetLastError(error);
  return ok;
}

}  // extern "C"
