// A PAM module for the logon tests: it refuses every authentication as a
// service that may not read the account's data does, which no module of
// the system does on demand.
#include <security/pam_modules.h>

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t*, int, int, const char**) { return PAM_CRED_INSUFFICIENT; }
PAM_EXTERN int pam_sm_setcred(pam_handle_t*, int, int, const char**) { return PAM_SUCCESS; }
PAM_EXTERN int pam_sm_acct_mgmt(pam_handle_t*, int, int, const char**) { return PAM_SUCCESS; }

}  // extern "C"
