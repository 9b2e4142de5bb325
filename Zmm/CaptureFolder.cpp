/*
 * Makes and deletes the private directory of one capture window. The maker returns a path without
 * a trailing slash, or an empty string on failure, and the remover takes either result.
 */
#include "CaptureFolder.h"

#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <vector>

#include "platform/windir.h"

const char kCaptureFileName[] = "capture.avi";
const char kCaptureBitmapName[] = "capture.bmp";

std::string MakeCaptureFolder() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  std::string pattern = temp;
  if (pattern.empty()) pattern = "/tmp/";
  if (pattern.back() != '/') pattern += '/';
  pattern += "zkcapture-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable copy with its own
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void RemoveCaptureFolder(const std::string& folder) {
  if (folder.empty()) return;
  for (const char* name : {kCaptureFileName, kCaptureBitmapName}) unlink((folder + "/" + name).c_str());
  // rmdir refuses a directory that still has entries, so both files are unlinked first.
  rmdir(folder.c_str());
}
