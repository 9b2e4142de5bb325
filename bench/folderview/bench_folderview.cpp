// Reads a folder of many files into the file list (the fill: names, sizes
// and dates; then the item details of every item: types and images) and
// times `ls -l` of the same folder, the median of a few runs each, and
// prints a Markdown table. Usage: bench_folderview [files [runs]]; run it
// with ZELK_DISPLAY=headless.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FileList.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Step>
double TimeMs(Step step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Parent : public CWnd {};

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  char dir[] = "/tmp/zkbenchfolderXXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = std::string(dir) + "/";
  const char* extensions[] = {".txt", ".doc", ".png", ".c", ".exe", ""};
  for (int i = 0; i < files; ++i)
    std::ofstream(folder + "file" + std::to_string(i) + extensions[i % 6]) << std::string(i % 4096, 'x');

  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZkBenchFolderParent";
  RegisterClassA(&wc);
  Parent parent;
  parent.CreateEx(0, "ZkBenchFolderParent", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0);
  folderscout::FileList list(nullptr);
  RECT r = {0, 0, 620, 460};
  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, r, &parent, 107, TRUE, 32);
  const char* columns[] = {"Name", "Size", "Type", "Date"};
  for (int i = 0; i < 4; ++i) list.InsertColumn(i, columns[i], LVCFMT_LEFT, 150);

  std::vector<double> ls, fill, details;
  const std::string command = "ls -l '" + folder + "' > /dev/null";
  for (int run = 0; run < runs; ++run) {
    ls.push_back(TimeMs([&] { (void)std::system(command.c_str()); }));
    list.Reread();
    fill.push_back(TimeMs([&] { list.SetFolder(folder, "*.*"); }));
    details.push_back(TimeMs([&] {
      for (int i = 0; i < list.GetItemCount(); ++i) list.FillItemDetails(i, false);
    }));
  }
  const double lsMs = Median(ls), fillMs = Median(fill), detailsMs = Median(details);
  std::printf("| step | median ms | ratio to `ls -l` |\n|---|---:|---:|\n");
  std::printf("| `ls -l` | %.1f | 1.00 |\n", lsMs);
  std::printf("| fill (names, sizes, dates, sorted) | %.1f | %.2f |\n", fillMs, fillMs / lsMs);
  std::printf("| item details of every item | %.1f | %.2f |\n", detailsMs, detailsMs / lsMs);
  std::printf("| fill and details | %.1f | %.2f |\n", fillMs + detailsMs, (fillMs + detailsMs) / lsMs);
  std::printf("\n%d files, %d items, %d runs\n", files, list.GetItemCount(), runs);
  list.DestroyWindow();
  parent.DestroyWindow();
  (void)std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
