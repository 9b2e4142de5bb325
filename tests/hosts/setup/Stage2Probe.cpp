// The second stage the installer's tests give it as install2.exe: writes
// its words, joined by single blanks, and the names that its own folder
// (its first word up to the last separator) holds while it runs into the
// file that SETUP_PROBE_RECORD names.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* record = getenv("SETUP_PROBE_RECORD");
  if (!record) return 2;
  FILE* file = fopen(record, "wb");
  if (!file) return 2;
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
  fprintf(file, "%s\n", line.c_str());
  std::vector<std::string> names;
  const std::string own = argv[0];
  const size_t cut = own.find_last_of("\\/");
  const std::string folderName = cut == std::string::npos ? "." : own.substr(0, cut);
  if (DIR* folder = opendir(folderName.c_str())) {
    while (dirent* entry = readdir(folder))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) fprintf(file, "%s\n", name.c_str());
  return fclose(file) == 0 ? 0 : 2;
}
