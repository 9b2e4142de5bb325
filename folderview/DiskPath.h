// DiskPath.h: the control's paths as the disk spells them.
//
// The tree reports its folders upper-cased ("D:\WORK\NOTES") and the
// control keeps its current folder in that form, as containers have always
// seen it; the file systems here compare names with case, so before a path
// reaches the disk each of its parts is looked up: the part as written when
// it exists, else the first name of its folder (in byte order) that differs
// only in ASCII case, the rule the shell's name space follows too. The
// drive and a part found nowhere are kept as given, so a path that names
// nothing still names nothing.
#pragma once

#include <string>

namespace folderscout {

// "D:\WORK\notes\" -> "D:\Work\Notes\" (a closing "\" is kept).
std::string DiskSpelling(const std::string& path);

}  // namespace folderscout
